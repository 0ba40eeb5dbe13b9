// cave_fixture.h -- what the cave tests share: a save's outcome as one text to compare.
#pragma once

#include <string>

#include "level/cave_folder.h"

// "" when saved whole; the maker's complaint when saved as the source only; else what was not saved.
inline std::string save_text(const CaveSaveResult &result)
{
    return result.saved ? result.fault : "not saved: " + result.failure;
}

#include "ui/editor.h"

// The ship hanging two pixels over the goal pad of a new cave (cells 21 and 22 of row 11): gravity alone
// sets it down there, the shortest flight a cave can be cleared by (a start standing on the goal is none).
inline void start_just_over_goal(Cave *cave)
{
    cave->start_marked = false;
    cave->start_given = true;
    cave->start_x = 21 * CAVE_CELL + (2 * CAVE_CELL - CAVE_SHIP_W) / 2;
    cave->start_y = 11 * CAVE_CELL - CAVE_SHIP_H - 2;
}

// The same in the editor, as one step of its own (the tiles, the status and the clear check follow).
inline void edit_start_just_over_goal()
{
    editor_begin_step();
    start_just_over_goal(&edit_cave);
    editor_end_step();
}
