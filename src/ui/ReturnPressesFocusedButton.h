// Return (and Enter on the keypad) presses the push button that has the focus, as on the
// desktop the program comes from; used by the main window and the info dialog, which have no
// default button. Escape and every other key stay as they are.
#pragma once

class QWidget;

// Watches every push button inside window (those there now).
void ReturnPressesFocusedButton(QWidget* window);
