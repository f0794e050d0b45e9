// What a screen reader announces for each control: its visible text, or its tool tip where it
// shows a picture only. A field is named by the label that stands before it (the label's
// buddy), not by the frame around it. Used by the main window and the info dialog.
#pragma once

class QWidget;

// Names every control inside window that has no accessible name of its own yet.
void GiveAccessibleNames(QWidget* window);
