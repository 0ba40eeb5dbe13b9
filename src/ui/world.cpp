// world.cpp -- the world in the records hub: runs on their way to the board server, a cave's world board,
// and a world run raced as the ghost or watched.
#include "ui/world.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "fx/music.h"
#include "fx/sounds.h"
#include "game/flow.h"
#include "game/records.h"
#include "game/replay.h"
#include "level/campaign.h"
#include "level/cave_folder.h"
#include "level/level.h"
#include "online/online.h"
#include "render/screenshot.h"
#include "shell/clock.h"
#include "shell/datafile.h"
#include "shell/display.h"
#include "shell/program.h"
#include "ui/editor.h"

static const int TEXT_COLOUR = 15;     // raw colour values: palette entries in the 8-bit mode
static const int MARKED_COLOUR = 16;
static const int NOTE_COLOUR = 8;

std::string campaign_record_name(int level, bool assisted)
{
    char name[32];
    snprintf(name, sizeof name, assisted ? "level%02d-assisted" : "level%02d", level);
    return name;
}

static std::string record_of_checksum(unsigned checksum)
{
    char name[32];
    snprintf(name, sizeof name, "cave_%08x", checksum);
    return name;
}

std::string own_record_name(const std::string &cave_path)
{
    static std::map<std::string, std::string> known;   // read once per path while the game runs
    auto found = known.find(cave_path);
    if (found != known.end())
        return found->second;
    return known[cave_path] = record_of_checksum(cave_file_checksum(cave_path));
}

void note_own_record_online(bool new_time, const std::string &cave_path, unsigned checksum)
{
    if (!new_time || !online_enabled())
        return;
    int count = 0;
    const unsigned char *steps = recorded_steps(&count);
    if (count < 1 || count > RUN_MAX_STEPS)
        return;
    const RunHeader header = {OWN_CAVE, checksum, difficulty, flight_assists};
    queue_best_run(record_of_checksum(checksum), cave_path, last_result.time_ms, run_file_bytes(header, steps, count));
}

// ---- the hub's hooks ----

static unsigned drawn_version;

bool world_changed()
{
    return online_enabled() && online_version() != drawn_version;
}

void draw_world_mark(BITMAP *target, int right_x, int y, int row_height, const std::string &record)
{
    drawn_version = online_version();
    RunSending sending;
    if (!online_enabled() || !online_sending(record, &sending))
        return;
    const std::string mark = sending_words(sending, true);
    textout_right_ex(target, font, mark.c_str(), right_x, y + (row_height - text_height(font)) / 2,
                     sending.state == SEND_REFUSED ? NOTE_COLOUR : TEXT_COLOUR, -1);
}

void draw_world_line(BITMAP *target, int y, const std::string &record)
{
    drawn_version = online_version();
    if (!online_enabled())
        return;
    RunSending sending;
    std::string line = record.empty() || !online_sending(record, &sending) ? std::string("World: no run sent")
                                                                           : sending_words(sending, false);
    const std::string state = online_state_words();
    if (!state.empty())
        line += "  (" + state + ")";
    line += "   W: world board";
    textout_centre_ex(target, font, shown_text(line, 100).c_str(), target->w / 2, y, TEXT_COLOUR, -1);
}

// ---- the World view ----

// The lines of the view: the two boards' best ten side by side, then the player's rank and neighbours.
enum { BOARD_SHOWN = 10 };
struct WorldLine { const BoardEntry *entry; int column; };

static std::string entry_text(const BoardEntry &entry)
{
    char time[24], text[80];
    format_time(time, sizeof time, entry.time_ms);
    snprintf(text, sizeof text, "%3d. %-16s %9s %3d", entry.rank, entry.name.c_str(), time, entry.crashes);
    return text;
}

static void draw_world_frame(const std::string &title, const WorldBoards &boards, int marked_column, int marked_row,
                             bool flights, const std::string &note)
{
    FONT *title_font = (FONT *)GameData[DATA_TITLE_FONT].dat;
    const int w = back_buffer->w, h = back_buffer->h;
    const int line_height = text_height(font) + 4;
    clear_bitmap(back_buffer);
    textout_centre_ex(back_buffer, title_font, "World", w / 2, 5, TEXT_COLOUR, -1);
    int y = 5 + text_height(title_font) + 6;
    textout_centre_ex(back_buffer, font, title.c_str(), w / 2, y, TEXT_COLOUR, -1);
    y += line_height + 6;

    static const char *const headings[2] = {"This week", "All time"};
    const Board *columns[2] = {&boards.week, &boards.all_time};
    const int column_x[2] = {w / 20, w / 2 + w / 40};
    if (boards.state == BOARD_FETCHING && boards.week.entries.empty() && boards.all_time.entries.empty()) {
        textout_centre_ex(back_buffer, font, "fetching...", w / 2, y + 40, TEXT_COLOUR, -1);
    } else if (boards.state == BOARD_FAILED) {
        textout_centre_ex(back_buffer, font, ("No board: " + boards.words).c_str(), w / 2, y + 40, TEXT_COLOUR, -1);
    } else {
        for (int column = 0; column < 2; column++) {
            int line_y = y;
            textout_ex(back_buffer, font, headings[column], column_x[column], line_y, NOTE_COLOUR, -1);
            line_y += line_height;
            const std::vector<BoardEntry> &entries = columns[column]->entries;
            if (entries.empty())
                textout_ex(back_buffer, font, "no run yet", column_x[column], line_y, NOTE_COLOUR, -1);
            for (int i = 0; i < (int)entries.size() && i < BOARD_SHOWN; i++, line_y += line_height) {
                const bool marked = column == marked_column && i == marked_row;
                textout_ex(back_buffer, font, entry_text(entries[i]).c_str(), column_x[column], line_y,
                           marked ? MARKED_COLOUR : TEXT_COLOUR, -1);
                if (marked)
                    textout_ex(back_buffer, font, ">", column_x[column] - 10, line_y, MARKED_COLOUR, -1);
            }
        }
        // The player's place of all time, and the entries around it.
        int line_y = y + line_height * (BOARD_SHOWN + 2);
        const Board &all = boards.all_time;
        char you[64];
        if (online_key.empty())
            snprintf(you, sizeof you, "Take a name in Options, Online, to be on the board.");
        else if (all.your_rank > 0)
            snprintf(you, sizeof you, "You: rank %d of all time", all.your_rank);
        else
            snprintf(you, sizeof you, "You: not on this board yet");
        textout_ex(back_buffer, font, you, column_x[0], line_y, NOTE_COLOUR, -1);
        line_y += line_height;
        for (int i = 0; i < (int)all.around_you.size(); i++, line_y += line_height) {
            const bool marked = marked_column == 2 && i == marked_row;
            textout_ex(back_buffer, font, entry_text(all.around_you[i]).c_str(), column_x[0], line_y,
                       marked ? MARKED_COLOUR : all.around_you[i].rank == all.your_rank ? 16 : TEXT_COLOUR, -1);
            if (marked)
                textout_ex(back_buffer, font, ">", column_x[0] - 10, line_y, MARKED_COLOUR, -1);
        }
    }
    if (boards.state == BOARD_FETCHING && !(boards.week.entries.empty() && boards.all_time.entries.empty()))
        textout_centre_ex(back_buffer, font, "fetching...", w / 2, h - 46, NOTE_COLOUR, -1);
    else if (boards.state == BOARD_KEPT)
        textout_centre_ex(back_buffer, font, shown_text(boards.words, 90).c_str(), w / 2, h - 46, NOTE_COLOUR, -1);
    if (!note.empty())
        textout_centre_ex(back_buffer, font, shown_text(note, 90).c_str(), w / 2, h - 32, TEXT_COLOUR, -1);
    textout_centre_ex(back_buffer, font,
                      flights ? "Up/Down, Left/Right: choose a run   Enter: race it   R: watch it   Escape: back"
                              : "Up/Down, Left/Right: choose a run   Escape: back",
                      w / 2, h - 16, TEXT_COLOUR, -1);
    present_frame();
}

static const std::vector<BoardEntry> &column_entries(const WorldBoards &boards, int column)
{
    return column == 0 ? boards.week.entries : column == 1 ? boards.all_time.entries : boards.all_time.around_you;
}

static int column_size(const WorldBoards &boards, int column)
{
    const int size = (int)column_entries(boards, column).size();
    return column < 2 && size > BOARD_SHOWN ? BOARD_SHOWN : size;
}

// The marked entry's run, fetched (the view is drawn meanwhile) and read as the cave's run; a reason
// when it cannot be flown.
static unsigned char world_steps[RUN_MAX_STEPS];

static std::string fetch_world_run(const BoardEntry &entry, int level, const std::string &cave_path, const std::string &title,
                                   const WorldBoards &boards, int column, int row, int *count, RunHeader *header)
{
    if (entry.run_id.empty())
        return "the board names no run for that entry";
    ask_for_run(entry.run_id);
    std::string bytes, words;
    int state;
    while ((state = fetched_run(&bytes, &words)) == RUN_FETCHING) {
        draw_world_frame(title, boards, column, row, true, "fetching the run...");
        if (frame_timers_running)
            rest(STEP_MS);
        if (keypressed() && (readkey() >> 8) == KEY_ESC)
            return "left before the run came";
    }
    if (state != RUN_FETCHED)
        return "the run could not be fetched: " + words;
    const unsigned checksum = level > 0 ? level_file_checksum(level) : cave_file_checksum(cave_path);
    const char *refusal = parse_run((const unsigned char *)bytes.data(), bytes.size(), level > 0 ? level : OWN_CAVE,
                                    checksum, world_steps, RUN_MAX_STEPS, count, header);
    return refusal ? std::string("the run is refused: ") + refusal : "";
}

void show_world_board(int level, bool assisted, const std::string &cave_path, const std::string &title, bool flights)
{
    if (!online_enabled())
        return;
    char campaign_path[32];
    snprintf(campaign_path, sizeof campaign_path, "level%02d.vk", level);
    const std::string level_path = level > 0 ? campaign_path : cave_path;
    ask_for_boards(level_path, assisted);
    int column = 1, row = 0;
    std::string note;
    clear_keybuf();
    for (;;) {
        WorldBoards boards;
        world_boards(&boards);
        if (column_size(boards, column) == 0)
            column = column_size(boards, 1) ? 1 : column_size(boards, 0) ? 0 : 2;
        row = std::min(row, std::max(0, column_size(boards, column) - 1));
        draw_world_frame(title, boards, column, row, flights, note);
        const unsigned seen = online_version();
        while (!keypressed() && online_version() == seen)
            if (frame_timers_running)
                rest(STEP_MS);
        if (!keypressed())
            continue;
        const int scancode = readkey() >> 8;
        const bool any = column_size(boards, column) > 0;
        if (scancode == KEY_ESC)
            break;
        if (scancode == KEY_F12)
            save_screenshot("VORL");
        else if (scancode == KEY_UP && row > 0)
            row--;
        else if (scancode == KEY_DOWN && row + 1 < column_size(boards, column))
            row++;
        else if (scancode == KEY_DOWN && column < 2 && column_size(boards, 2) > 0) {
            column = 2;
            row = 0;
        } else if (scancode == KEY_UP && column == 2) {
            column = 1;
            row = std::max(0, column_size(boards, 1) - 1);
        } else if ((scancode == KEY_LEFT || scancode == KEY_RIGHT) && column < 2) {
            column = scancode == KEY_LEFT ? 0 : 1;
        } else if ((scancode == KEY_ENTER || scancode == KEY_ENTER_PAD || scancode == KEY_R) && any && flights) {
            if (scancode == KEY_R && level == 0) {
                note = "Runs of your own caves are raced, not watched.";
                continue;
            }
            play_effect(DATA_MENU_CHOICE);
            int count = 0;
            RunHeader header;
            const BoardEntry entry = column_entries(boards, column)[row];
            note = fetch_world_run(entry, level, cave_path, title, boards, column, row, &count, &header);
            if (!note.empty())
                continue;
            if (scancode == KEY_R) {
                watch_run(level, world_steps, count, header);
            } else {
                offer_ghost_run(world_steps, count, header.assists);
                if (level > 0)
                    fly_practice(level);
                else
                    fly_cave_file(cave_path.c_str());
            }
            play_music(MUSIC_TITLE);
            note = "";
            clear_keybuf();
        }
    }
    clear_keybuf();
}
