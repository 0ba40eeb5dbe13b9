// hud.h -- speed gauges, heat and fuel bars, the destroyed prompt, the level-complete screen and the
// screen of an empty cave (the end of the campaign, or a level file that is missing).
#pragma once

// Fixed palette indices the HUD draws with.
enum HudColour {
    HUD_TEXT = 1, PROMPT_TEXT = 15, GAUGE_STRIP = 24, GAUGE_SAFE = 25, GAUGE_UNSAFE = 26,
    HEAT_FILLED = 27, HEAT_EMPTY = 28, FUEL_FILLED = 29, FUEL_EMPTY = 30
};

// draw_hud paints these strips whole, over whatever the scene drew there.
enum { HUD_RIGHT_STRIP = 16, HUD_BOTTOM_STRIP = 48 };

void draw_hud();
// The same over a frame whose HUD is the last one drawn (`over_last_hud`): only the parts whose values
// changed are drawn, and each marks where it drew (mark_drawn); without one, all of it is drawn and marked.
void draw_hud_changes(bool over_last_hud);
// The HUD's texts are drawn glyph by glyph from sprites of the font's glyphs, made at the first drawing;
// false draws them with textout, as the plain calls do.
extern bool keep_hud_glyphs;
void draw_level_complete_screen();   // announces the next cave, or the end of the campaign after the last
// Drawn instead of the level when the last load read no level file (level_file_state). Its texts keep
// clear of the band where the pause menu's title and items stand, so the menu over it stays readable.
void draw_empty_cave_screen();
// Below the announcement: the finished level's time and crashes, and which of them are records.
void draw_level_result();
// "Replay -- any key stops" in the top-left corner, over a run being watched.
struct BITMAP;
void draw_replay_banner(BITMAP *bmp);
// The line under the wreck that says why the ship was lost (a DestructionCause).
const char *destruction_line(int cause);
