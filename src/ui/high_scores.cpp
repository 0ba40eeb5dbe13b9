// high_scores.cpp -- the records hub: a table of the caves flown, a marker over one, a flight of it alone
// or its best run watched.
#include "ui/high_scores.h"

#include <allegro.h>
#include <cstdio>
#include <vector>

#include "fx/music.h"
#include "fx/sounds.h"
#include "game/flow.h"
#include "game/medals.h"
#include "game/records.h"
#include "game/replay.h"
#include "level/campaign.h"
#include "level/level.h"
#include "render/screenshot.h"
#include "shell/clock.h"
#include "shell/datafile.h"
#include "shell/program.h"
#include "shell/display.h"
#include "ui/editor.h"
#include "ui/world.h"

int hub_marked_level = 0;
int hub_marked_assisted = 0;
int hub_marked_own = -1;

static const int TEXT_COLOUR = 15;        // raw colour values: palette entries in the 8-bit mode
static const int MARKED_COLOUR = 16;      // the highlighted text of the menus
static const int NOTE_COLOUR = 8;         // grey: headings and why a cave of one's own is not flown
static const int MEDAL_COLOURS[] = {0, 18, 14, 16};   // by Medal: none, amber, pale grey, yellow
enum { MEDAL_RADIUS = 4 };

// Columns of the table, as shares of the screen's width: name, best time, fewest crashes, medal.
static int name_x(int w) { return w / 10; }
static int time_x(int w) { return w * 13 / 32; }
static int crashes_x(int w) { return w * 9 / 16; }
static int medal_x(int w) { return w * 27 / 32; }

// The table's rows: every cave's records without assists, then, on a row of their own under them, its
// records with assists; after the campaign, under "Your caves", every cave and pack of the player's own.
// A campaign row is named by its cave and its kind, an own row by its place in the list (own >= 0).
struct HubRow { int level; bool assisted; int own; };

static std::vector<OwnRow> own_rows;   // read when the hub opens and after a flight from it
enum { FIRST_OWN_ORDER = RECORD_LEVELS * 2 + 2 };

static bool has_record(HubRow row)
{
    if (row.own >= 0)
        return row.own < (int)own_rows.size();
    return row.level >= 1 && row.level <= RECORD_LEVELS && has_any_record(level_record(row.level, row.assisted));
}

static int row_order(HubRow row) { return row.own >= 0 ? FIRST_OWN_ORDER + row.own : row.level * 2 + (row.assisted ? 1 : 0); }
static HubRow row_at(int order)
{
    return order >= FIRST_OWN_ORDER ? HubRow{0, false, order - FIRST_OWN_ORDER} : HubRow{order / 2, order % 2 != 0, -1};
}
static int last_order() { return FIRST_OWN_ORDER + (int)own_rows.size() - 1; }

static HubRow marked_row() { return {hub_marked_level, hub_marked_assisted != 0, hub_marked_own}; }

// The next row with a record from `row` in direction `step`; `row` itself when there is none.
static HubRow next_row_with_record(HubRow row, int step)
{
    for (int order = row_order(row) + step; order >= 2 && order <= last_order(); order += step)
        if (has_record(row_at(order)))
            return row_at(order);
    return row;
}

// Each cave's level file checksum as it is now, taken when the hub opens: a record set in another version
// of the file is shown, marked, and not given a medal.
static unsigned hub_checksums[RECORD_LEVELS + 1];

static void take_level_checksums()
{
    for (int level = 1; level <= RECORD_LEVELS; level++)
        hub_checksums[level] = has_record({level, false, -1}) || has_record({level, true, -1}) ? level_file_checksum(level) : 0;
}

static bool row_is_current(HubRow row)
{
    if (row.own >= 0)
        return true;
    return record_is_current(level_record(row.level, row.assisted), hub_checksums[row.level]);
}

static void draw_row(FONT *row_font, int y, const char *name, const char *time, const char *crashes,
                     const char *medal, int colour)
{
    const int w = back_buffer->w;
    textout_ex(back_buffer, row_font, name, name_x(w), y, colour, -1);
    textout_ex(back_buffer, row_font, time, time_x(w), y, colour, -1);
    textout_ex(back_buffer, row_font, crashes, crashes_x(w), y, colour, -1);
    textout_ex(back_buffer, row_font, medal, medal_x(w), y, colour, -1);
}

// What the medal column says, in the small font, of a row that earns no medal: records flown with assists,
// records set in another version of the cave; a row of both says both, on two lines.
static void draw_row_mark(HubRow row, int y, int row_text_height, int colour)
{
    const char *lines[2];
    int count = 0;
    if (row.assisted)
        lines[count++] = "Assisted";
    if (!row_is_current(row))
        lines[count++] = "Cave changed";
    const int line_height = text_height(font) + 1;
    int line_y = y + (row_text_height - count * line_height + 1) / 2;
    for (int i = 0; i < count; i++, line_y += line_height)
        textout_ex(back_buffer, font, lines[i], medal_x(back_buffer->w), line_y, colour, -1);
}

static bool row_is_marked(HubRow row) { return row.assisted || !row_is_current(row); }

// One row; a medal is shown as a coloured disc before its name.
static void draw_cave_row(FONT *row_font, int y, HubRow row, bool marked)
{
    const LevelRecord &record = level_record(row.level, row.assisted);
    char time[24] = "-", crashes[16] = "-";
    if (record.best_ms != NO_RECORD)
        format_time(time, sizeof time, record.best_ms);
    if (record.fewest_crashes != NO_RECORD)
        snprintf(crashes, sizeof crashes, "%d", record.fewest_crashes);
    const bool mark = row_is_marked(row);
    const int medal = mark ? NO_MEDAL : medal_for(cave_pars[row.level], record.best_ms);
    const int colour = marked ? MARKED_COLOUR : TEXT_COLOUR;
    draw_row(row_font, y, level_name(row.level), time, crashes, mark ? "" : medal == NO_MEDAL ? "-" : medal_name(medal),
             colour);
    if (mark)
        draw_row_mark(row, y, text_height(row_font), colour);
    if (medal != NO_MEDAL)
        circlefill(back_buffer, medal_x(back_buffer->w) - 3 * MEDAL_RADIUS, y + text_height(row_font) / 2,
                   MEDAL_RADIUS, MEDAL_COLOURS[medal]);
    if (marked) {
        BITMAP *marker = (BITMAP *)GameData[DATA_MARKER].dat;
        draw_sprite(back_buffer, marker, name_x(back_buffer->w) - marker->w - 8,
                    y + text_height(row_font) / 2 - marker->h / 2);
    }
    draw_world_mark(back_buffer, back_buffer->w - 4, y, text_height(row_font), campaign_record_name(row.level, row.assisted));
}

std::string fit_text(FONT *text_font, const std::string &text, int width)
{
    if (text_length(text_font, text.c_str()) <= width)
        return text;
    std::string cut = text;
    while (!cut.empty() && text_length(text_font, (cut + "...").c_str()) > width)
        cut.pop_back();
    while (!cut.empty() && cut.back() == ' ')
        cut.pop_back();
    return cut + "...";
}

std::vector<std::string> wrap_text(FONT *text_font, const std::string &text, int width, int lines)
{
    std::vector<std::string> wrapped;
    size_t start = 0;
    while (start < text.size() && (int)wrapped.size() < lines) {
        while (start < text.size() && text[start] == ' ')
            start++;
        const std::string rest = text.substr(start);
        if ((int)wrapped.size() == lines - 1 || text_length(text_font, rest.c_str()) <= width) {
            wrapped.push_back(fit_text(text_font, rest, width));
            break;
        }
        // The longest run of whole words that fits; a word longer than the line is cut where it must be.
        size_t end = 0;
        for (size_t space = rest.find(' '); space != std::string::npos; space = rest.find(' ', space + 1)) {
            if (text_length(text_font, rest.substr(0, space).c_str()) > width)
                break;
            end = space;
        }
        if (end == 0)
            while (end < rest.size() && text_length(text_font, rest.substr(0, end + 1).c_str()) <= width)
                end++;
        wrapped.push_back(rest.substr(0, end));
        start += end;
    }
    return wrapped;
}

// A cave or pack of the player's own: its records, or in the small font why it is not flown (on two lines
// where one does not hold it). Every text stays inside its column.
static void draw_own_row(FONT *row_font, int y, const OwnRow &own, bool marked)
{
    const int w = back_buffer->w;
    const int colour = marked ? MARKED_COLOUR : TEXT_COLOUR;
    const std::string name = fit_text(row_font, own.name, time_x(w) - name_x(w) - 8);
    if (own.note.empty()) {
        draw_row(row_font, y, name.c_str(), own.time.c_str(), own.crashes.c_str(),
                 own.kind == OWN_ROW_PACK || own.assisted ? "" : own.medal == NO_MEDAL ? "-" : medal_name(own.medal),
                 colour);
        if (own.assisted)
            textout_ex(back_buffer, font, "Assisted", medal_x(w), y + (text_height(row_font) - text_height(font)) / 2,
                       colour, -1);
    } else {
        textout_ex(back_buffer, row_font, name.c_str(), name_x(w), y, colour, -1);
        const std::vector<std::string> lines = wrap_text(font, own.note, w - time_x(w) - 4, 2);
        const int line_height = text_height(font) + 1;
        int line_y = y + (text_height(row_font) - (int)lines.size() * line_height + 1) / 2;
        for (const std::string &line : lines) {
            textout_ex(back_buffer, font, line.c_str(), time_x(w), line_y, marked ? MARKED_COLOUR : NOTE_COLOUR, -1);
            line_y += line_height;
        }
    }
    if (own.medal != NO_MEDAL)
        circlefill(back_buffer, medal_x(w) - 3 * MEDAL_RADIUS, y + text_height(row_font) / 2, MEDAL_RADIUS,
                   MEDAL_COLOURS[own.medal]);
    if (marked) {
        BITMAP *marker = (BITMAP *)GameData[DATA_MARKER].dat;
        draw_sprite(back_buffer, marker, name_x(w) - marker->w - 8, y + text_height(row_font) / 2 - marker->h / 2);
    }
    if (own.kind == OWN_ROW_CLEARED)
        draw_world_mark(back_buffer, w - 4, y, text_height(row_font), own_record_name(own.path));
}

// Rows of the records, from the top; when they outgrow the room, the rows scroll so the marked one shows.
// Returns the y under the table.
static int draw_record_table(FONT *title_font, FONT *row_font, bool show_marker)
{
    const int w = back_buffer->w, h = back_buffer->h;
    const int row_height = text_height(row_font) + 4;
    const int last_row_y = h - 20 - 3 * row_height - 8;   // room for the campaign line and the key line
    int y = 5 + text_height(title_font) + 20;
    draw_row(row_font, y, "Level", "Best time", "Fewest crashes", "Medal", TEXT_COLOUR);
    y += row_height + 6;

    // The lines of the table in order: campaign rows with a record (or the line saying there is none),
    // then the heading and the player's own rows. -1 is a line of text, not a row.
    static std::vector<int> lines;
    lines.clear();
    int campaign_rows = 0;
    for (int order = 2; order <= RECORD_LEVELS * 2 + 1; order++)
        if (has_record(row_at(order))) {
            lines.push_back(order);
            campaign_rows++;
        }
    if (campaign_rows == 0)
        lines.push_back(-1);
    if (!own_rows.empty())
        lines.push_back(-2);
    for (int i = 0; i < (int)own_rows.size(); i++)
        lines.push_back(FIRST_OWN_ORDER + i);

    const int rows = (last_row_y - y) / row_height + 1;
    const int marked_order = row_order(marked_row());
    int marked_index = 0;
    for (int i = 0; i < (int)lines.size(); i++)
        if (lines[i] == marked_order)
            marked_index = i;
    const int first = marked_index >= rows ? marked_index - rows + 1 : 0;   // the marked row always shows
    for (int i = first; i < (int)lines.size() && i < first + rows; i++) {
        const int order = lines[i];
        if (order == -1) {
            textout_centre_ex(back_buffer, row_font, "No cave flown yet", w / 2, y, TEXT_COLOUR, -1);
        } else if (order == -2) {
            textout_ex(back_buffer, row_font, "Your caves", name_x(w), y, NOTE_COLOUR, -1);
        } else if (order >= FIRST_OWN_ORDER) {
            draw_own_row(row_font, y, own_rows[order - FIRST_OWN_ORDER], show_marker && order == marked_order);
        } else {
            draw_cave_row(row_font, y, row_at(order), show_marker && order == marked_order);
        }
        y += row_height;
    }
    return y;
}

static void draw_campaign_line(FONT *row_font, int y)
{
    char time[24], line[64];
    if (campaign_best_ms == NO_RECORD) {
        snprintf(line, sizeof line, "Campaign best: not yet flown through");
    } else {
        format_time(time, sizeof time, campaign_best_ms);
        snprintf(line, sizeof line, "Campaign best: %s", time);
    }
    textout_centre_ex(back_buffer, row_font, line, back_buffer->w / 2, y + 8, TEXT_COLOUR, -1);
}

// The keys that do something now, at the foot of the screen.
static void draw_key_line(FONT *row_font, int caller, bool watchable)
{
    const bool any = has_record(marked_row());
    const char *line = "Escape: back";
    const int own_kind = hub_marked_own >= 0 && any ? own_rows[hub_marked_own].kind : -1;
    if (own_kind == OWN_ROW_UNCLEARED && caller == HUB_FROM_MENU)
        line = "Up/Down: choose a cave   Enter: edit it   Escape: back";
    else if (own_kind == OWN_ROW_DAMAGED)
        line = "Up/Down: choose a cave   Escape: back";
    else if (watchable)
        line = "Up/Down: cave   Enter: fly it   R: watch best run   Escape: back";
    else if (any && caller == HUB_FROM_MENU)
        line = "Up/Down: choose a cave   Enter: fly it   Escape: back";
    else if (any)
        line = "Up/Down: choose a cave   Escape: back";
    textout_centre_ex(back_buffer, row_font, line, back_buffer->w / 2, back_buffer->h - 20, TEXT_COLOUR, -1);
}

// The marked row's record as the world knows it: "" for a row that sends none (a pack, an uncleared cave).
static std::string marked_world_record()
{
    if (!has_record(marked_row()))
        return "";
    if (hub_marked_own < 0)
        return campaign_record_name(hub_marked_level, hub_marked_assisted);
    const OwnRow &own = own_rows[hub_marked_own];
    return own.kind == OWN_ROW_CLEARED ? own_record_name(own.path) : "";
}

static void show_hub_frame(int caller, bool watchable)
{
    const int w = back_buffer->w;
    FONT *title_font = (FONT *)GameData[DATA_TITLE_FONT].dat;
    FONT *row_font = (FONT *)GameData[DATA_ITEM_FONT].dat;
    clear_bitmap(back_buffer);
    textout_centre_ex(back_buffer, title_font, "High Scores", w / 2, 5, TEXT_COLOUR, -1);
    const int below_table = draw_record_table(title_font, row_font, has_record(marked_row()));
    draw_campaign_line(row_font, below_table);
    draw_world_line(back_buffer, back_buffer->h - 34, marked_world_record());
    draw_key_line(row_font, caller, watchable);
    present_frame();
}

// The marker stays on the cave it was on; without a record there, it starts on the first cave with one.
static void place_marker()
{
    HubRow row = marked_row();
    if (!has_record(row))
        row = next_row_with_record({0, true, -1}, 1);
    hub_marked_level = row.level;
    hub_marked_assisted = row.assisted;
    hub_marked_own = row.own;
}

// Nothing moves here: the picture is drawn once per key, and the wait rests between looks (without the
// timers, in the tests, it does not rest).
static int wait_for_key()
{
    while (!keypressed()) {
        quit_if_signalled();
        if (world_changed())
            return 0;   // a run's status came: drawn again
        if (frame_timers_running)
            rest(STEP_MS);
    }
    return readkey() >> 8;
}

void show_high_scores(int caller)
{
    trace("doScores\n");
    clear_keybuf();
    take_level_checksums();
    // Many caves take a moment to check: the screen says so meanwhile.
    clear_bitmap(back_buffer);
    textout_centre_ex(back_buffer, (FONT *)GameData[DATA_TITLE_FONT].dat, "High Scores", back_buffer->w / 2, 5,
                      TEXT_COLOUR, -1);
    textout_centre_ex(back_buffer, (FONT *)GameData[DATA_ITEM_FONT].dat, "Reading your caves...",
                      back_buffer->w / 2, back_buffer->h / 2, NOTE_COLOUR, -1);
    present_frame();
    read_own_rows(&own_rows);
    for (;;) {
        place_marker();
        const bool any = has_record(marked_row());
        // Flights start from the main menu's hub only: the game in progress keeps its cave and its recording.
        const bool flights = any && caller == HUB_FROM_MENU;
        const bool watchable = flights && hub_marked_own < 0 && row_is_current(marked_row()) && has_best_run(hub_marked_level, hub_marked_assisted);
        show_hub_frame(caller, watchable);
        const int scancode = wait_for_key();
        if (scancode == KEY_ESC)
            break;
        if (scancode == KEY_F12)
            save_screenshot("VORL");   // the hub as drawn for this key
        if ((scancode == KEY_UP || scancode == KEY_DOWN) && any) {
            const HubRow moved_to = next_row_with_record(marked_row(), scancode == KEY_UP ? -1 : 1);
            if (row_order(moved_to) != row_order(marked_row()))
                play_effect(DATA_MENU_MOVE);
            hub_marked_level = moved_to.level;
            hub_marked_assisted = moved_to.assisted;
            hub_marked_own = moved_to.own;
        } else if ((scancode == KEY_ENTER || scancode == KEY_ENTER_PAD) && flights && hub_marked_own >= 0) {
            if (own_rows[hub_marked_own].kind != OWN_ROW_DAMAGED) {
                play_effect(DATA_MENU_CHOICE);
                open_own_row(own_rows[hub_marked_own]);
                read_own_rows(&own_rows);
                clear_keybuf();
            }
        } else if ((scancode == KEY_ENTER || scancode == KEY_ENTER_PAD) && flights) {
            play_effect(DATA_MENU_CHOICE);
            fly_practice(hub_marked_level);
            play_music(MUSIC_TITLE);   // back from the cave's music to the menus'
            take_level_checksums();
            clear_keybuf();
        } else if (scancode == KEY_W && !marked_world_record().empty() &&
                   show_world_board(hub_marked_own >= 0 ? 0 : hub_marked_level, hub_marked_assisted,
                                    hub_marked_own >= 0 ? own_rows[hub_marked_own].path : "",
                                    hub_marked_own >= 0 ? own_rows[hub_marked_own].name : level_name(hub_marked_level),
                                    flights)) {
            take_level_checksums();
            read_own_rows(&own_rows);
            clear_keybuf();
        } else if (scancode == KEY_S && show_shared_caves(caller == HUB_FROM_MENU)) {
            read_own_rows(&own_rows);
            clear_keybuf();
        } else if (scancode == KEY_R && watchable) {
            watch_best_run(hub_marked_level, hub_marked_assisted);
            play_music(MUSIC_TITLE);
            clear_keybuf();
        }
    }
    clear_keybuf();
    clear_screen();
}
