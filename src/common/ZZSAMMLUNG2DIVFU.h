// General-purpose text module: text templates, the random payload text, the program's path
// and folder, the version text and reading numbers out of settings texts. Include this to get
// all of them; each topic lives in its own small header.
#pragma once

#include "common/AppFolder.h"
#include "common/FillTemplate.h"
#include "common/NumberValue.h"
#include "common/ProgramPath.h"
#include "common/RandomText.h"
#include "common/TrimBlanks.h"
#include "common/VersionText.h"
