// world.cpp -- the world in the records hub: runs on their way to the board server, a cave's world board,
// and a world run raced as the ghost or watched.
#include "ui/world.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sys/stat.h>
#include <vector>

#include "fx/music.h"
#include "fx/sounds.h"
#include "game/flow.h"
#include "game/records.h"
#include "game/replay.h"
#include "level/campaign.h"
#include "level/cave_folder.h"
#include "level/cave_maker.h"
#include "level/level.h"
#include "online/http.h"
#include "online/online.h"
#include "render/screenshot.h"
#include "shell/clock.h"
#include "shell/datafile.h"
#include "shell/display.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "ui/editor.h"

// Draws and runs the screens where the game meets the board server: sending marks in the hub, a
// cave's world board and the list of shared caves. Requests are asked for once and their answers
// polled while the screen is redrawn, and the online version counter tells the loops when to look
// again. A chosen run is fetched into one static step buffer, parsed against the local cave and
// then watched or raced. A shared cave is fetched as its set of files, rebuilt from source,
// compared, written and listed before it may be flown. The sending marks depend on record names
// being built the same way when a run is queued and when the hub looks it up.
static const int TEXT_COLOUR = 15;     // raw colour values: palette entries in the 8-bit mode
static const int MARKED_COLOUR = 16;
static const int NOTE_COLOUR = 8;

// Two digits with a leading zero: level 7 gives "level07", or "level07-assisted", so assisted and
// unassisted runs of one cave stay separate records.
std::string campaign_record_name(int level, bool assisted)
{
    char name[32];
    snprintf(name, sizeof name, assisted ? "level%02d-assisted" : "level%02d", level);
    return name;
}

// Padded to eight hex digits, so a checksum of 0x1f gives "cave_0000001f". Queued runs and hub
// rows both take their names from here and must agree to the letter.
static std::string record_of_checksum(unsigned checksum)
{
    char name[32];
    snprintf(name, sizeof name, "cave_%08x", checksum);
    return name;
}

// A path seen before is answered from the map, so redrawing the hub does not read and sum each
// cave file again.
std::string own_record_name(const std::string &cave_path)
{
    static std::map<std::string, std::string> known;   // read once per path while the game runs
    auto found = known.find(cave_path);
    if (found != known.end())
        return found->second;
    return known[cave_path] = record_of_checksum(cave_file_checksum(cave_path));
}

// Call this straight after the flight: steps, time, difficulty and assists are all read from the
// game's current state, not passed in, so a later flight or a changed setting would be sent under
// the wrong record.
void note_own_record_online(bool new_time, const std::string &cave_path, unsigned checksum)
{
    if (!new_time || !online_enabled())
        return;
    int count = 0;
    const unsigned char *steps = recorded_steps(&count);
    // A run with no steps, or with more than RUN_MAX_STEPS, is dropped silently. The time itself
    // is not touched here.
    if (count < 1 || count > RUN_MAX_STEPS)
        return;
    // OWN_CAVE stands where a campaign run has its level number, so the checksum is what tells one
    // own cave from another.
    const RunHeader header = {OWN_CAVE, checksum, difficulty, flight_assists};
    queue_best_run(record_of_checksum(checksum), cave_path, last_result.time_ms, run_file_bytes(header, steps, count));
}

// The world's screens rest between looks until a key comes or the sender has news (-1: draw again); a quit
// signal ends the game from here as from any other screen.
static int wait_for_key_or_news()
{
    // The version is kept from entry and compared for a difference, not for order, so one change
    // is enough to wake the screen.
    const unsigned seen = online_version();
    while (!keypressed() && online_version() == seen) {
        quit_if_signalled();
        if (frame_timers_running)
            rest(STEP_MS);
    }
    // Allegro's readkey holds the scancode above the low eight bits, hence the shift. When a key
    // and news come together the key wins, and the caller's next round picks up the news.
    return keypressed() ? readkey() >> 8 : -1;
}

// ---- the hub's hooks ----

static unsigned drawn_version;

// Compares with the version stamped by the two hub drawing functions below. If neither is called
// while the hub redraws, this stays true and the hub would draw again and again.
bool world_changed()
{
    return online_enabled() && online_version() != drawn_version;
}

// Stamps the version before the early return, so a row with nothing to show still counts as drawn
// and world_changed can settle.
void draw_world_mark(BITMAP *target, int right_x, int y, int row_height, const std::string &record)
{
    drawn_version = online_version();
    RunSending sending;
    if (!online_enabled() || !online_sending(record, &sending))
        return;
    // The mark ends at right_x and is centred in the row: a 14 pixel row with an 8 pixel font
    // starts it 3 pixels down. A refused run is drawn in the note colour.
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
    // An empty record is tested first, so no lookup is made for a row that has none; it reads the
    // same as a record with nothing sent.
    std::string line = record.empty() || !online_sending(record, &sending) ? std::string("World: no run sent")
                                                                           : sending_words(sending, false);
    const std::string state = online_state_words();
    if (!state.empty())
        line += "  (" + state + ")";
    line += "   W: world board   S: shared caves";
    textout_centre_ex(target, font, shown_text(line, 100).c_str(), target->w / 2, y, TEXT_COLOUR, -1);
}

// ---- the World view ----

// The lines of the view: the two boards' best ten side by side, then the player's rank and neighbours.
enum { BOARD_SHOWN = 10 };
struct WorldLine { const BoardEntry *entry; int column; };

// Fixed widths keep the columns in line without measuring text: 5 characters for the rank, 16 for
// the name, then 9 for the time and 3 for crashes with a space before each, 35 in all. A longer
// name pushes the rest to the right, and snprintf cuts the line at 79.
static std::string entry_text(const BoardEntry &entry)
{
    char time[24], text[80];
    format_time(time, sizeof time, entry.time_ms);
    snprintf(text, sizeof text, "%3d. %-16s %9s %3d", entry.rank, entry.name.c_str(), time, entry.crashes);
    return text;
}

// Draws one whole frame and presents it, with no state of its own. marked_column 0 is the week, 1
// all time and 2 the entries around the player; marked_row counts within that column. It is also
// called while a run is being fetched, so it must not wait for anything.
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
    // Both columns scale with the screen: at 640 wide they start at 32 and 336.
    const int column_x[2] = {w / 20, w / 2 + w / 40};
    // The large "fetching..." shows only while both boards are empty. With older entries at hand
    // these stay visible, and a small line near the bottom tells of the fetch instead.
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
            // Stops at BOARD_SHOWN rows, which the layout below relies on: the player's line
            // starts twelve lines under y, past the heading, ten entries and one blank line.
            // column_size keeps the marker inside the same limit.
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
        // Without a key there is no player to rank, so this is asked before the rank. A rank of
        // zero or less counts as not being on the board.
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
            // The player's own row takes the same colour as a marked one even when it is not
            // chosen; there the ">" is what shows where the marker stands.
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

// The one place that turns a column number into its list. Any number but 0 and 1 gives the entries
// around the player, and the reference lives only as long as the boards passed in.
static const std::vector<BoardEntry> &column_entries(const WorldBoards &boards, int column)
{
    return column == 0 ? boards.week.entries : column == 1 ? boards.all_time.entries : boards.all_time.around_you;
}

// Counts the rows that are drawn, not those received: 25 entries of the week count as 10, so the
// marker cannot go below the visible list. The third column is drawn whole and so is not cut.
static int column_size(const WorldBoards &boards, int column)
{
    const int size = (int)column_entries(boards, column).size();
    return column < 2 && size > BOARD_SHOWN ? BOARD_SHOWN : size;
}

// The marked entry's run, fetched (the view is drawn meanwhile) and read as the cave's run; a reason
// when it cannot be flown.
static unsigned char world_steps[RUN_MAX_STEPS];

// Returns "" when world_steps, count and header hold a run ready to fly, otherwise the words to
// show the player. The steps land in the one static buffer, so the next fetch overwrites them.
static std::string fetch_world_run(const BoardEntry &entry, int level, const std::string &cave_path, const std::string &title,
                                   const WorldBoards &boards, int column, int row, int *count, RunHeader *header)
{
    if (entry.run_id.empty())
        return "the board names no run for that entry";
    ask_for_run(entry.run_id);
    std::string bytes, words;
    int state;
    // The board is redrawn on each round with the boards the caller already had. One key is taken
    // per round, and keys other than Escape are swallowed.
    while ((state = fetched_run(&bytes, &words)) == RUN_FETCHING) {
        draw_world_frame(title, boards, column, row, true, "fetching the run...");
        if (frame_timers_running)
            rest(STEP_MS);
        if (keypressed() && (readkey() >> 8) == KEY_ESC)
            return "left before the run came";
    }
    if (state != RUN_FETCHED)
        return "the run could not be fetched: " + words;
    // The checksum comes from the cave file on this machine, not from the board, so parse_run is
    // asked about the very cave the player is going to fly.
    const unsigned checksum = level > 0 ? level_file_checksum(level) : cave_file_checksum(cave_path);
    const char *refusal = parse_run((const unsigned char *)bytes.data(), bytes.size(), level > 0 ? level : OWN_CAVE,
                                    checksum, world_steps, RUN_MAX_STEPS, count, header);
    // parse_run gives a null pointer for an accepted run, and this turns it into the empty string
    // the caller tests for.
    return refusal ? std::string("the run is refused: ") + refusal : "";
}

// Each round takes a fresh copy of the boards, puts the marker back in range, draws and then rests
// until a key or news. News brings it round again without a key, which is how fetched boards
// appear. Level 0 stands for one of the player's own caves, known by its path.
bool show_world_board(int level, bool assisted, const std::string &cave_path, const std::string &title, bool flights)
{
    if (!online_enabled())
        return false;
    char campaign_path[32];
    snprintf(campaign_path, sizeof campaign_path, "level%02d.vk", level);
    // For level 0 the formatted campaign name is ignored and the own cave's path is asked for.
    const std::string level_path = level > 0 ? campaign_path : cave_path;
    ask_for_boards(level_path, assisted);
    int column = 1, row = 0;
    std::string note;
    clear_keybuf();
    for (;;) {
        WorldBoards boards;
        world_boards(&boards);
        // Runs on each round, as a board may fill or empty between looks. An empty column gives
        // way to all time, then the week, then the entries around the player; with all three empty
        // the column stays as it is.
        if (column_size(boards, column) == 0)   // all time first, once there is anything
            column = column_size(boards, 1) ? 1 : column_size(boards, 0) ? 0 : column_size(boards, 2) ? 2 : column;
        // A list that shrinks pulls the marker up: row 7 in a list of 5 becomes row 4. An empty
        // list gives row 0, not -1.
        row = std::min(row, std::max(0, column_size(boards, column) - 1));
        draw_world_frame(title, boards, column, row, flights, note);
        const int scancode = wait_for_key_or_news();
        if (scancode < 0)
            continue;
        // Guards the indexing below: row is 0 for an empty column too, but there is no entry 0 to
        // read.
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
            // Down on the last row of either upper list steps into the list around the player, if
            // it has entries. Up from its first row leads back to the last shown row of all time,
            // even if the marker came from the week.
            column = 2;
            row = 0;
        } else if (scancode == KEY_UP && column == 2) {
            column = 1;
            row = std::max(0, column_size(boards, 1) - 1);
        } else if ((scancode == KEY_LEFT || scancode == KEY_RIGHT) && column < 2) {
            // Left and Right work only in the upper lists. The row is kept and clamped at the top
            // of the next round if the other list is shorter.
            column = scancode == KEY_LEFT ? 0 : 1;
        } else if ((scancode == KEY_ENTER || scancode == KEY_ENTER_PAD || scancode == KEY_R) && any && flights) {
            // R needs a campaign level number for watch_run, and own caves have none, so it stops
            // here before anything is fetched.
            if (scancode == KEY_R && level == 0) {
                note = "Runs of your own caves are raced, not watched.";
                continue;
            }
            play_effect(DATA_MENU_CHOICE);
            int count = 0;
            RunHeader header;
            const BoardEntry entry = column_entries(boards, column)[row];
            // An empty note means the run is in world_steps; otherwise the note goes on the screen
            // and the player chooses again.
            note = fetch_world_run(entry, level, cave_path, title, boards, column, row, &count, &header);
            if (!note.empty())
                continue;
            if (scancode == KEY_R) {
                watch_run(level, world_steps, count, header);
            } else {
                // The ghost must be on offer before the flight starts, so this comes ahead of
                // either fly call. The run's own assists go with it.
                offer_ghost_run(world_steps, count, header.assists);
                if (level > 0)
                    fly_practice(level);
                else
                    fly_cave_file(cave_path.c_str());
            }
            // Back from the flight, the title music is started again and leftover keys are
            // dropped, so a key pressed in flight does not choose another run here.
            play_music(MUSIC_TITLE);
            note = "";
            clear_keybuf();
        }
    }
    clear_keybuf();
    return true;
}

// ---- shared caves ----

const char *shared_cave_folder = "caves/shared";
// One mebibyte, 1048576 bytes: the limit handed over when a cave's level, source or run file is
// read. The par file has its own limit of 256.
enum { CAVE_BYTES_MAX = 1 << 20 };

// Appends to the list and leaves what is already in it alone, so the player's own caves stay in
// front if they were added first.
void add_shared_caves(std::vector<CaveEntry> *entries)
{
    static std::vector<CaveEntry> shared;
    // list_caves has no folder argument and goes by the global cave_folder, so the global is
    // pointed at the shared folder for this one call. It must be put back before anything else
    // uses it, or own caves would be looked up in the wrong place.
    const char *const own_folder = cave_folder;
    cave_folder = shared_cave_folder;
    list_caves(&shared);
    cave_folder = own_folder;
    for (CaveEntry entry : shared) {
        entry.name = "shared/" + entry.name;   // so cave_path(name, ...) finds its files in caves/shared/
        entries->push_back(entry);
    }
}

// Unsaved changes rule sharing out because share_cave_online sends the files on disk, not what the
// editor holds.
bool can_share_cave(bool cleared, bool changed)
{
    return online_enabled() && cleared && !changed;
}

// Waits for the exchange asked for, drawing `words` over the backdrop; Escape leaves it (its answer is then
// not waited for). False when left.
static bool wait_for_exchange(Backdrop backdrop, const char *words, HttpAnswer *answer)
{
    // Drops keys typed before the wait, so an earlier Escape does not end it at once.
    clear_keybuf();
    while (exchange_answer(answer) == EXCHANGE_WAITING) {
        wait_for_frame();
        clear_bitmap(back_buffer);
        // The backdrop is called on every frame without a null check, so a caller with nothing to
        // draw passes an empty function. The box is drawn after it to stay on top.
        backdrop();
        const int y = PICTURE_H / 2 - 20;
        rectfill(back_buffer, 120, y, PICTURE_W - 120, y + 40, 0);
        rect(back_buffer, 120, y, PICTURE_W - 120, y + 40, TEXT_COLOUR);
        textout_centre_ex(back_buffer, font, words, PICTURE_W / 2, y + 10, TEXT_COLOUR, -1);
        textout_centre_ex(back_buffer, font, "Escape: stop waiting", PICTURE_W / 2, y + 24, NOTE_COLOUR, -1);
        present_frame();
        // Empties the whole key queue each frame, so an Escape behind other keys is still seen at
        // once.
        while (keypressed())
            if ((readkey() >> 8) == KEY_ESC)
                return false;
    }
    return true;
}

// Status 0 means no HTTP reply came, so the reason is the local one. With any other status the
// reason is read from the server's reply.
static std::string answer_failure(const HttpAnswer &answer)
{
    return answer.status == 0 ? answer.failure : read_error(answer.status, answer.body);
}

// Sends the cave as it lies on disk and returns a sentence for the player in every case, success
// included.
std::string share_cave_online(const std::string &name, Backdrop backdrop)
{
    std::string level, source, par, run;
    if (!read_whole_file(cave_path(name, "vk"), &level, CAVE_BYTES_MAX) ||
        !read_whole_file(cave_path(name, "txt"), &source, CAVE_BYTES_MAX) ||
        !read_whole_file(cave_path(name, "run"), &run, CAVE_BYTES_MAX))
        return "Not shared: save the cleared cave first (Ctrl+S).";
    // The par file is optional: its result is not checked, and a cave without one is sent with
    // whatever par holds, which starts out empty.
    read_whole_file(cave_path(name, "par"), &par, 256);
    // The level and the run are binary and go as base64 to fit in JSON text; source and par are
    // text and are only quoted.
    ask_exchange("POST", "/v1/caves",
                 "{\"name\": " + json_quoted(name) + ", \"level\": " + json_quoted(base64_encode(level)) +
                     ", \"source\": " + json_quoted(source) + ", \"par\": " + json_quoted(par) +
                     ", \"run\": " + json_quoted(base64_encode(run)) + "}");
    HttpAnswer answer;
    if (!wait_for_exchange(backdrop, "Sharing the cave...", &answer))
        return "Sharing goes on without you; the hub's Shared caves will list it.";
    if (answer.status == 200 || answer.status == 201)
        return "Shared: the server flew its clearing run; others can fetch it now.";
    return "Not shared: " + answer_failure(answer);
}

// Rebuilds the level from the source, compares it with the level received, writes the files and
// lets the cave listing judge the result. The order matters: nothing is stored under the cave's
// own file names until the rebuilt level matches.
std::string take_shared_cave(const CaveFiles &files, const std::string &name)
{
    static Cave cave;
    static CaveTiles tiles;
    std::vector<std::string> errors;
    if (!make_cave(files.source, (name + ".txt").c_str(), &cave, &tiles, &errors))
        return "its source is no cave: " + (errors.empty() ? std::string("a fault") : errors[0]);
    // The outer folder must exist before the inner one can be made. Results are ignored, since
    // mkdir also fails when the folder is already there; a real failure shows when the files are
    // written.
    mkdir(cave_folder, 0755);   // caves/shared/ lies in it
    mkdir(shared_cave_folder, 0755);
    const std::string stem = std::string(shared_cave_folder) + "/" + name;
    std::string made;
    // The level is made under a name of its own, so an earlier cave of the same name is not
    // overwritten by the trial. The trial file is removed whether or not it could be read back.
    const bool packed = write_level_file((stem + ".vk.checking").c_str(), tiles) &&
                        read_whole_file(stem + ".vk.checking", &made, CAVE_BYTES_MAX);
    remove((stem + ".vk.checking").c_str());
    if (!packed)
        return "its level file could not be made here";
    // Compared byte for byte, so the source the player can open is the source of the level being
    // flown.
    if (made != files.level)
        return "its level file is not the one its source makes";
    static const char *const extensions[] = {"vk", "txt", "par", "run"};
    const std::string *contents[] = {&files.level, &files.source, &files.par, &files.run};
    // Index 2 is the par file, which is skipped when empty; the other three are always written.
    for (int i = 0; i < 4; i++)
        if ((i != 2 || !files.par.empty()) && !write_file_atomically(stem + "." + extensions[i], *contents[i]))
            return "it could not be written to " + stem + "." + extensions[i];
    // The same listing the hub uses is run over the new files, and its entry for this path gives
    // the verdict: damage first, then a missing or refused clearing run. If no entry has this
    // path, the reason set beforehand stands.
    std::vector<CaveEntry> listed;
    add_shared_caves(&listed);
    std::string refusal = "it is not there after writing";
    for (const CaveEntry &entry : listed)
        if (entry.path == stem + ".vk")
            refusal = !entry.damage.empty() ? entry.damage
                    : !entry.cleared ? (entry.refusal.empty() ? "it has no clearing run" : entry.refusal)
                                     : "";
    // A refused cave loses all four files, so the hub does not list it later. Removing a par file
    // that was never written does no harm.
    if (!refusal.empty())
        for (const char *extension : extensions)
            remove((stem + "." + extension).c_str());
    return refusal;
}

// Draws one frame from its arguments alone. fetching only matters while the list is empty, where
// it tells a list on its way from one with no caves.
static void draw_shared_frame(const std::vector<SharedCave> &caves, int sort, int marked, const std::string &note,
                              bool fetching, bool flights)
{
    FONT *title_font = (FONT *)GameData[DATA_TITLE_FONT].dat;
    const int w = back_buffer->w, h = back_buffer->h;
    const int line_height = text_height(font) + 4;
    clear_bitmap(back_buffer);
    textout_centre_ex(back_buffer, title_font, "Shared caves", w / 2, 5, TEXT_COLOUR, -1);
    int y = 5 + text_height(title_font) + 6;
    textout_centre_ex(back_buffer, font, sort == 0 ? "Newest   (Left/Right: most flown)" : "Most flown   (Left/Right: newest)",
                      w / 2, y, NOTE_COLOUR, -1);
    y += line_height + 6;
    if (fetching && caves.empty())
        textout_centre_ex(back_buffer, font, "fetching...", w / 2, y + 40, TEXT_COLOUR, -1);
    else if (caves.empty())
        textout_centre_ex(back_buffer, font, "No cave shared yet.", w / 2, y + 40, TEXT_COLOUR, -1);
    // Shows 20 rows and scrolls only once the marker passes the twentieth: marked 25 gives first
    // 6, so rows 6 to 25 are shown with the marker on the last.
    const int first = std::max(0, marked - 19);
    for (int i = first; i < (int)caves.size() && i < first + 20; i++, y += line_height) {
        char line[96];
        snprintf(line, sizeof line, "%-32s by %-16s %5d runs", caves[i].name.c_str(), caves[i].sharer.c_str(), caves[i].entries);
        textout_ex(back_buffer, font, line, w / 20, y, i == marked ? MARKED_COLOUR : TEXT_COLOUR, -1);
        if (i == marked)
            textout_ex(back_buffer, font, ">", w / 20 - 10, y, MARKED_COLOUR, -1);
    }
    if (!note.empty())
        textout_centre_ex(back_buffer, font, shown_text(note, 90).c_str(), w / 2, h - 32, TEXT_COLOUR, -1);
    textout_centre_ex(back_buffer, font, flights ? "Up/Down: choose   Enter: fetch and fly it   Escape: back"
                                                 : "Up/Down: choose   Escape: back",
                      w / 2, h - 16, TEXT_COLOUR, -1);
    present_frame();
}

static void ask_for_list(int sort)
{
    ask_exchange("GET", sort == 0 ? "/v1/caves?sort=new" : "/v1/caves?sort=flown", "");
}

// For wait_for_exchange, which calls its backdrop on every frame; the wait box then stands on a
// cleared screen.
static void no_backdrop() {}

// The list and a chosen cave's files both come through the same exchange calls, so `listing`
// records whether the answer now awaited is a list. Returns true once the player leaves, even if
// nothing was fetched.
bool show_shared_caves(bool flights)
{
    if (!online_enabled())
        return false;
    int sort = 0, marked = 0;
    std::vector<SharedCave> caves;
    std::string note;
    bool listing = true;
    ask_for_list(sort);
    clear_keybuf();
    for (;;) {
        HttpAnswer answer;
        // Polled only while a list is awaited, so the answer to a cave's files is never read as a
        // list. wait_for_key_or_news brings the loop back here.
        if (listing && exchange_answer(&answer) == EXCHANGE_DONE) {
            listing = false;
            const char *junk = answer.status == 200 ? read_shared_caves(answer.body, &caves) : nullptr;
            if (answer.status != 200)
                note = "No list: " + answer_failure(answer);
            else if (junk)
                note = std::string("No list: ") + junk;
            // The new list may be shorter than the old one, and an empty one must give 0, not -1.
            marked = std::min(marked, std::max(0, (int)caves.size() - 1));
        }
        draw_shared_frame(caves, sort, marked, note, listing, flights);
        const int scancode = wait_for_key_or_news();
        if (scancode < 0)
            continue;
        if (scancode == KEY_ESC)
            break;
        if (scancode == KEY_F12)
            save_screenshot("VORL");
        else if (scancode == KEY_UP && marked > 0)
            marked--;
        else if (scancode == KEY_DOWN && marked + 1 < (int)caves.size())
            marked++;
        else if (scancode == KEY_LEFT || scancode == KEY_RIGHT) {
            // Flips between 0 and 1. The old list is emptied at once, so the heading of one order
            // never stands over the caves of the other.
            sort = 1 - sort;
            caves.clear();
            note.clear();
            listing = true;
            ask_for_list(sort);
        } else if ((scancode == KEY_ENTER || scancode == KEY_ENTER_PAD) && flights && !listing && !caves.empty()) {
            // Enter gets this far only with no list awaited and at least one cave, so marked is a
            // valid index.
            const SharedCave cave = caves[marked];
            ask_exchange("GET", "/v1/caves/" + cave.cave + "/files", "");
            CaveFiles files;
            const char *junk = nullptr;
            // Cleared because an empty note is what tells success from failure after the three
            // checks below.
            note.clear();
            if (!wait_for_exchange(no_backdrop, "Fetching the cave...", &answer))
                note = "Left before the cave came.";
            else if (answer.status != 200)
                note = "Not fetched: " + answer_failure(answer);
            else if ((junk = read_cave_files(answer.body, &files)))
                note = std::string("Not fetched: ") + junk;
            if (!note.empty())
                continue;
            // Its name here: the server's, kept to what a cave's name may hold, and its id's start.
            std::string name;
            // Other characters are left out, not replaced: "Ice Cave!" becomes "IceCave". The cast
            // matters because isalnum is undefined for negative char values, which bytes of UTF-8
            // text can be.
            for (char c : cave.name)
                if (isalnum((unsigned char)c) || c == '-' || c == '_')
                    name += c;
            name = name.substr(0, 24) + (name.empty() ? "" : "-") + cave.cave.substr(0, 6);
            // Every fetch goes through the full check, even for a cave fetched before, and the
            // cave is flown only when no reason comes back.
            const std::string refusal = take_shared_cave(files, name);
            if (!refusal.empty()) {
                note = "Refused: " + refusal;
                continue;
            }
            note = "Fetched into " + std::string(shared_cave_folder) + "/" + name + ".vk";
            fly_cave_file((std::string(shared_cave_folder) + "/" + name + ".vk").c_str());
            play_music(MUSIC_TITLE);
            clear_keybuf();
        }
    }
    clear_keybuf();
    return true;
}
