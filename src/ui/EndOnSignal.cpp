#include "EndOnSignal.h"

#include "Application.h"

void EndOnSignal(Application& program) {
    program.MainWindow().Unload(kUnloadByProgram); // the same unload as "Beenden"
    // After the main window, the info dialog is the last thing that keeps the program alive;
    // it deletes itself on close, and the program ends then.
    if (InfoFormFreeware* dialog = program.InfoDialog().Dialog())
        dialog->close();
}
