// The web page's files (seite.htm, seite.js, seite.css) in the program's resources under
// ":/web/". Registers them once; any thread.
#pragma once

void EnsureWebResources();
