// How the window's pixels reach an X display. The window repaints a few small rectangles a
// second (a new bar's columns, the status text); through X shared memory Qt waits for the display
// server to finish with the last image before it paints into the same region again, a round trip
// to the server on every repaint that cost more than the paint itself. Sent over the connection,
// a small image needs no such wait. Used by main() around the creation of QApplication; the main
// thread only.
#pragma once

class SmallImageTransfer final {
public:
    // Before QApplication: images go over the connection unless the user chose otherwise
    // (QT_XCB_NO_MITSHM set, to any value).
    SmallImageTransfer();
    // After QApplication: the choice is taken out of the environment again, so that programs
    // started from the window (a browser for the help page) get the user's environment.
    void ApplicationMade();

private:
    bool setHere_ = false;
};
