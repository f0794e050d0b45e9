// The compiled-in pictures (resources/echolotse.qrc) live in a static library, where the
// linker would drop them unless they are registered explicitly: every window calls this first.
#pragma once

void EnsureUiResources();
