// Chief header of the tray icon and window hook: the icon record and its rules (NI_Records)
// and the module that adds the icon and hooks the main window (NI_Private).
#pragma once

#include "NI_Private.h"
#include "NI_Records.h"
