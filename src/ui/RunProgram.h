// The program's run from start to end: one program per folder, the main window and its start
// sequence, the event loop. main() calls it; the start-up benchmark calls it with a watcher.
#pragma once

#include <QApplication>
#include <functional>

class Application;

// beforeLoad, when given, sees the program after it is built and before its start sequence.
int RunProgram(QApplication& app, const std::function<void(Application&)>& beforeLoad = {});
