// cave_fixture.h -- what the cave tests share: a save's outcome as one text to compare.
#pragma once

#include <string>

#include "level/cave_folder.h"

// "" when saved whole; the maker's complaint when saved as the source only; else what was not saved.
inline std::string save_text(const CaveSaveResult &result)
{
    return result.saved ? result.fault : "not saved: " + result.failure;
}
