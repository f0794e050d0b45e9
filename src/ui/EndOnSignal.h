// What the window program does on SIGTERM, SIGINT or SIGHUP: it ends as the button "Beenden"
// ends it (tick stopped, tray icon removed, the guard given free), and an open info dialog
// does not keep it alive. RunProgram connects it to the SignalWatcher.
#pragma once

class Application;

void EndOnSignal(Application& program);
