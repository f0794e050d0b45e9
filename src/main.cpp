// Program entry: one program per folder, then the main window and its start sequence; the
// program ends when the main window is unloaded and no other window of it is left.
#include "ui/RunProgram.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    return RunProgram(app);
}
