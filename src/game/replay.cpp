// replay.cpp -- records every flight step by step, keeps a cave's best run, plays runs back as a ghost
// (flown on its own record as the cave starts) or on their own, and reads and writes run files.
#include "game/replay.h"

#include <allegro.h>
#include <cstdio>
#include <cstring>
#include <utility>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "game/flight.h"
#include "game/flow.h"
#include "game/motion.h"
#include "game/records.h"
#include "game/ship_flight.h"
#include "level/level.h"
#include "level/tile_anim.h"
#include "online/online.h"
#include "render/scene.h"
#include "shell/display.h"
#include "shell/program.h"
#include "shell/clock.h"
#include "shell/datafile.h"
#include "shell/files.h"
#include "shell/joystick.h"
#include "shell/settings.h"

Replay *replay = nullptr;
const char *run_folder = "replays";
int ghost_shown = -1;
const char *run_refusal = nullptr;

static int KeyBindings::*const *const step_controls = flight_controls;
enum { CONTROL_COUNT = FLIGHT_CONTROL_COUNT };

// The file: "VKRUN", the format, the cave's number, its level file's checksum, the step count, the run
// count, the difficulty, the speed and the other assists (bit 0 endless fuel, bit 1 cool engine), a
// checksum of every other byte of the file, then the runs as a stream of bits, low bit of each byte first.
// A run names its step byte by its place among the last distinct ones (a flight mostly goes back to the
// keys it just let go): "0" the one before the current, "10" and "110" the two before that, "111" and eight bits a byte not among them.
// Its length follows in Elias gamma code: as many 0s as the length has bits after its top one, then
// the length's bits from the top.
static const unsigned char RUN_MAGIC[5] = {'V', 'K', 'R', 'U', 'N'};
enum { FIRST_RUN_FORMAT = 1, RUN_FORMAT = 2, RECENT_BYTES = 4, LENGTH_BITS_MAX = 18 };
enum {
    AT_FORMAT = 5, AT_LEVEL = 6, AT_LEVEL_CHECKSUM = 7, AT_STEP_COUNT = 11, AT_RUN_COUNT = 15, AT_DIFFICULTY = 19,
    AT_SPEED = 20, AT_ASSISTS = 21, AT_FILE_CHECKSUM = 22, RUN_HEADER_SIZE = 26
};
enum { ENDLESS_FUEL_BIT = 1, COOL_ENGINE_BIT = 2 };
static_assert((int)RUN_FILE_HEADER_SIZE == (int)RUN_HEADER_SIZE, "the header's size, as replay.h gives it");

// The recording of the flight in progress.
static unsigned char recorded[RUN_MAX_STEPS];
static int recorded_count;
static bool recording, recording_whole;
static RunHeader recorded_header;
static int step_bits;            // the byte of the step being run
static bool blown_up_before_step;

// While a played step runs, its byte; -1 in live play. The flown ship's: the ghost has its own.
static int &played_bits = flown_ship.played_bits;
static bool pad_pressed_in_playback;
static bool watching;
int watching_run;
static bool g_was_down;          // G toggles once a press

// The ghost: the cave's kept run, flown on its own record as the cave starts; the frames then only
// look up where it stood after as many steps as the player has flown.
static unsigned char ghost_steps[RUN_MAX_STEPS];
static int ghost_count, ghost_next;
static bool ghost_ready;
static ShipFlight ghost_flight;
static Assists ghost_assists;   // the run flies with the assists it was flown with
static ShipPosition ghost_path[RUN_MAX_STEPS];
static bool ghost_path_flying[RUN_MAX_STEPS];
static int ghost_path_length;   // the run's last step is the one that reached the goal: the ghost rests
                                // on the pad before it

// A run watched on its own.
static unsigned char watched_steps[RUN_MAX_STEPS];
enum { GOAL_HOLD_MS = 1500 };   // its last picture stays this long at the goal

// ---- the file ----

static void put_u32(std::string &out, unsigned value)
{
    for (int i = 0; i < 4; i++)
        out += (char)((value >> (8 * i)) & 0xff);
}

static unsigned get_u32(const unsigned char *at)
{
    return at[0] | (unsigned)at[1] << 8 | (unsigned)at[2] << 16 | (unsigned)at[3] << 24;
}

void run_file_path(char *path, int size, int level, bool assisted)
{
    snprintf(path, size, assisted ? "%s/level%02d-assisted.run" : "%s/level%02d.run", run_folder, level);
}

// A new best run waits here, beside the kept one, until its record is written.
static void waiting_run_path(char *path, int size, int level, bool assisted)
{
    run_file_path(path, size, level, assisted);
    snprintf(path + strlen(path), size - strlen(path), ".next");
}

struct BitWriter {
    std::string bytes;
    int used = 8;   // bits of the last byte taken
    void put(int bit)
    {
        if (used == 8) {
            bytes += '\0';
            used = 0;
        }
        if (bit)
            bytes.back() = (char)(bytes.back() | 1 << used);
        used++;
    }
};

// Moves `value` to the front of the recent bytes; returns its place before the move, or -1.
static int bring_to_front(int *recent, int value)
{
    int place = 0;
    while (place < RECENT_BYTES && recent[place] != value)
        place++;
    const int found = place < RECENT_BYTES ? place : -1;
    for (int i = place < RECENT_BYTES ? place : RECENT_BYTES - 1; i > 0; i--)
        recent[i] = recent[i - 1];
    recent[0] = value;
    return found;
}

// FNV-1a over every byte but the checksum's own four: any one changed byte always changes it.
unsigned run_file_checksum(const unsigned char *data, size_t size)
{
    unsigned hash = 2166136261u;
    for (size_t i = 0; i < size; i++)
        if (i < AT_FILE_CHECKSUM || i >= RUN_HEADER_SIZE)
            hash = (hash ^ data[i]) * 16777619u;
    return hash;
}

void put_run_file_checksum(unsigned char *data, size_t size)
{
    if (size < RUN_HEADER_SIZE)
        return;
    const unsigned sum = run_file_checksum(data, size);
    for (int i = 0; i < 4; i++)
        data[AT_FILE_CHECKSUM + i] = (unsigned char)((sum >> (8 * i)) & 0xff);
}

std::string run_file_bytes(const RunHeader &header, const unsigned char *steps, int count)
{
    BitWriter body;
    int recent[RECENT_BYTES] = {-1, -1, -1, -1};
    unsigned runs = 0;
    for (int i = 0; i < count;) {
        int length = 1;
        while (i + length < count && steps[i + length] == steps[i])
            length++;
        const int place = bring_to_front(recent, steps[i]);
        if (place >= 1 && place <= 3) {
            for (int b = 1; b < place; b++)
                body.put(1);
            body.put(0);
        } else {
            for (int b = 0; b < 3; b++)
                body.put(1);
            for (int b = 0; b < 8; b++)
                body.put(steps[i] >> b & 1);
        }
        int top = 0;
        while (length >> (top + 1))
            top++;
        for (int b = 0; b < top; b++)
            body.put(0);
        for (int b = top; b >= 0; b--)
            body.put(length >> b & 1);
        runs++;
        i += length;
    }
    std::string out((const char *)RUN_MAGIC, sizeof RUN_MAGIC);
    out += (char)RUN_FORMAT;
    out += (char)header.level;
    put_u32(out, header.level_checksum);
    put_u32(out, (unsigned)count);
    put_u32(out, runs);
    out += (char)header.difficulty;
    out += (char)header.assists.speed;
    out += (char)((header.assists.endless_fuel ? ENDLESS_FUEL_BIT : 0) | (header.assists.cool_engine ? COOL_ENGINE_BIT : 0));
    put_u32(out, 0);   // the file's checksum, filled in below
    out += body.bytes;
    put_run_file_checksum((unsigned char *)out.data(), out.size());
    return out;
}

bool write_run_file(const char *path, const RunHeader &header, const unsigned char *steps, int count)
{
    if (count < 1 || count > RUN_MAX_STEPS || header.level < 1 || header.level > 255 ||
        header.difficulty < WIMP || header.difficulty > MASOCHIST || !valid_assists(header.assists))
        return false;
    mkdir(run_folder, 0755);   // already there is fine; any other failure shows in the write
    return write_file_atomically(path, run_file_bytes(header, steps, count));
}

const char *parse_run(const unsigned char *data, size_t size, int level, unsigned checksum,
                      unsigned char *steps, int capacity, int *count, RunHeader *header)
{
    *count = 0;
    if (size <= AT_FORMAT || memcmp(data, RUN_MAGIC, sizeof RUN_MAGIC) != 0)
        return "it is no run file";
    if (data[AT_FORMAT] == FIRST_RUN_FORMAT)
        return "it was written by an earlier version of the game, whose runs carry no check";
    if (data[AT_FORMAT] != RUN_FORMAT)
        return "it was written by another version of the game";
    if (size < RUN_HEADER_SIZE || get_u32(data + AT_FILE_CHECKSUM) != run_file_checksum(data, size))
        return "it is damaged";
    if (data[AT_LEVEL] != level)
        return "it belongs to another cave";
    if (checksum == 0)
        return "its cave's level file cannot be read";
    if (get_u32(data + AT_LEVEL_CHECKSUM) != checksum)
        return "it was flown in another version of this cave";
    const int assist_bits = data[AT_ASSISTS];
    const RunHeader read = {level, checksum, data[AT_DIFFICULTY],
                            {data[AT_SPEED], assist_bits & ENDLESS_FUEL_BIT ? 1 : 0, assist_bits & COOL_ENGINE_BIT ? 1 : 0}};
    if (read.difficulty > MASOCHIST || !valid_assists(read.assists) || assist_bits > (ENDLESS_FUEL_BIT | COOL_ENGINE_BIT))
        return "it is damaged";
    const unsigned step_count = get_u32(data + AT_STEP_COUNT), run_count = get_u32(data + AT_RUN_COUNT);
    if (step_count < 1 || step_count > (unsigned)capacity || run_count < 1 || run_count > step_count ||
        run_count > (size - RUN_HEADER_SIZE) * 4)
        return "it is damaged";
    size_t bit = RUN_HEADER_SIZE * 8;
    const size_t end = size * 8;
    auto next_bit = [&]() -> int {
        if (bit >= end)
            return -1;
        const int value = data[bit / 8] >> (bit % 8) & 1;
        bit++;
        return value;
    };
    int recent[RECENT_BYTES] = {-1, -1, -1, -1};
    unsigned filled = 0;
    for (unsigned run = 0; run < run_count; run++) {
        int place = 1;
        int b;
        while (place < 4 && (b = next_bit()) == 1)
            place++;
        if (b < 0)
            return "it is damaged";
        int value = 0;
        if (place == 4) {
            for (int i = 0; i < 8; i++) {
                if ((b = next_bit()) < 0)
                    return "it is damaged";
                value |= b << i;
            }
        } else if (recent[place] < 0) {
            return "it is damaged";
        } else {
            value = recent[place];
        }
        if (bring_to_front(recent, value) == 0)
            return "it is damaged";   // a run of the byte before it would be part of that run
        int top = 0;
        while ((b = next_bit()) == 0)
            if (++top > LENGTH_BITS_MAX)
                return "it is damaged";
        if (b < 0)
            return "it is damaged";
        unsigned length = 1;
        for (int i = 0; i < top; i++) {
            if ((b = next_bit()) < 0)
                return "it is damaged";
            length = length << 1 | (unsigned)b;
        }
        if (length > step_count - filled)
            return "it is damaged";
        memset(steps + filled, value, length);
        filled += length;
    }
    // What is left of the last byte is padding, all 0.
    if ((bit + 7) / 8 != size || filled != step_count)
        return "it is damaged";
    while (bit < end)
        if (next_bit() != 0)
            return "it is damaged";
    *count = (int)step_count;
    if (header)
        *header = read;
    return nullptr;
}

const char *read_run_file(const char *path, int level, unsigned checksum, unsigned char *steps, int capacity,
                          int *count, RunHeader *header)
{
    *count = 0;
    static std::string bytes;
    const GameFileStatus status = read_game_file(path, RUN_FILE_MAX, bytes);
    if (status == GAME_FILE_MISSING)
        return "there is none";
    if (status != GAME_FILE_READ)
        return "it is damaged";
    return parse_run((const unsigned char *)bytes.data(), bytes.size(), level, checksum, steps, capacity, count,
                     header);
}

// A run whose step count is the record's time (each step 10 ms of the cave's clock).
static bool is_run_of(const LevelRecord &record, int count)
{
    return record.best_ms == count * STEP_MS;
}

// A new best run left waiting beside the kept one by a goal cut short: its record was written (it is the
// record's run), so it takes the kept one's place; otherwise the record was not, and it is dropped.
static void settle_waiting_run(int level, bool assisted, unsigned checksum, unsigned char *steps)
{
    char waiting[256], kept[256];
    waiting_run_path(waiting, sizeof waiting, level, assisted);
    if (access(waiting, F_OK) != 0)
        return;
    const LevelRecord &record = level_record(level, assisted);
    int count;
    if (!read_run_file(waiting, level, checksum, steps, RUN_MAX_STEPS, &count) &&
        record_is_current(record, checksum) && is_run_of(record, count)) {
        run_file_path(kept, sizeof kept, level, assisted);
        if (rename(waiting, kept) == 0)
            return;
    }
    remove(waiting);
}

// The kept run of a cave, checked against its level file now and against the record it belongs with.
static const char *load_best_run(int level, bool assisted, unsigned char *steps, int *count, RunHeader *header)
{
    char path[256];
    const unsigned checksum = level_file_checksum(level);
    settle_waiting_run(level, assisted, checksum, steps);
    run_file_path(path, sizeof path, level, assisted);
    const char *refusal = read_run_file(path, level, checksum, steps, RUN_MAX_STEPS, count, header);
    if (refusal)
        return refusal;
    const LevelRecord &record = level_record(level, assisted);
    if (any_assist(header->assists) != assisted)
        refusal = assisted ? "it was flown without assists" : "it was flown with assists";
    else if (record_is_current(record, checksum) && record.best_ms != NO_RECORD && !is_run_of(record, *count))
        refusal = "it is not the run of the cave's best time";
    if (refusal)
        *count = 0;
    return refusal;
}

// ---- feeding the rules ----

// A played step's inputs: its controls on their keys, no pad, and the pause menu's blast if it had one.
static void hold_step(int bits)
{
    if (bits & REPLAY_BLOW_UP) {
        frame_delta = 0;   // as from the pause menu: no particles from the blast
        destroy_ship(CAUSE_SELF_DESTRUCTED);
        frame_delta = 1;
    }
    for (int i = 0; i < CONTROL_COUNT; i++)
        key[key_bindings->*step_controls[i]] = (bits >> i) & 1;
    pad_pressed_in_playback = pad_pressed_in_playback || pad_button_pressed;
    pad_held = KeyBindings{};
    pad_button_pressed = 0;
    played_bits = bits;
}

void before_logic_step()
{
    if (replay) {
        const int bits = replay->next_step < replay->step_count ? replay->steps[replay->next_step] : 0;
        replay->next_step++;
        hold_step(bits);
        return;
    }
    played_bits = -1;
    // The flight keys join the step's byte after it: the flight step reads them once for both. A wreck
    // and a ship on the goal read none: those steps stay equal and make long runs.
    step_bits = 0;
    if (blown_up_before_step)
        step_bits |= REPLAY_BLOW_UP;
    blown_up_before_step = false;
}

bool replayed_respawn(bool live)
{
    if (played_bits >= 0)
        return (played_bits & REPLAY_RESPAWN) != 0;
    if (live)
        step_bits |= REPLAY_RESPAWN;
    return live;
}

void note_blow_up()
{
    blown_up_before_step = true;
}

// One step of a run flown on a record of its own (the ghost's), exchanged whole with the player's around
// the step. It reads no keys and its controls come from its run: the player's keys are never touched.
static void step_ghost(ShipFlight *record, int bits)
{
    std::swap(flown_ship, *record);
    played_bits = bits;   // its wreck's wait ends where the run's did
    controls = bits & ((1 << CONTROL_COUNT) - 1);
    if (bits & REPLAY_BLOW_UP) {
        frame_delta = 0;   // as from the pause menu
        destroy_ship(CAUSE_SELF_DESTRUCTED);
        frame_delta = 1;
    }
    update_flight();
    update_ship();
    std::swap(flown_ship, *record);
}

void keep_goal_result()
{
    const bool assisted = last_result.assisted;
    char kept[256], waiting[256];
    run_file_path(kept, sizeof kept, recorded_header.level, assisted);
    waiting_run_path(waiting, sizeof waiting, recorded_header.level, assisted);
    bool run_waits = false;
    if (last_result.new_time) {
        if (!recording_whole)
            last_result.run_problem = "This flight was too long to keep as a run.";
        else if (!write_run_file(waiting, recorded_header, recorded, recorded_count))
            last_result.run_problem = "This flight's run could not be saved.";
        else
            run_waits = true;
        if (!run_waits)
            fprintf(stderr, "The best run of cave %d is not kept: %s\n", recorded_header.level, last_result.run_problem);
    }
    // With a board server set, the new best run is also handed to the online thread to be sent.
    if (last_result.new_time && recording_whole && online_enabled()) {
        char record[32], level_path[32];
        snprintf(record, sizeof record, assisted ? "level%02d-assisted" : "level%02d", recorded_header.level);
        snprintf(level_path, sizeof level_path, "level%02d.vk", recorded_header.level);
        queue_best_run(record, level_path, last_result.time_ms, run_file_bytes(recorded_header, recorded, recorded_count));
    }
    const bool records_saved = !last_result.made_record || save_settings();
    if (run_waits && records_saved && rename(waiting, kept) != 0)
        fprintf(stderr, "The best run of cave %d waits in %s until the next start.\n", recorded_header.level, waiting);
    // The older run is not the new record's: gone once the record is written (until then it is the run of
    // the record on the disk; the reader would refuse it beside the new one anyway).
    if (last_result.new_time && !run_waits && records_saved)
        remove(kept);
}

void after_logic_step()
{
    if (!replay && recording) {
        if (recorded_count < RUN_MAX_STEPS)
            recorded[recorded_count++] = (unsigned char)(step_bits | controls);
        else
            recording_whole = false;
        if (ship_state == level_complete) {
            recording = false;
            if (last_result.level == current_level)
                keep_goal_result();
        }
    }
    played_bits = -1;
    if (ghost_ready && !watching && ghost_next < ghost_path_length) {
        ghost_ships[0] = ghost_path[ghost_next];
        ghost_ship_count = ghost_shown && ghost_path_flying[ghost_next] ? 1 : 0;
        ghost_next++;
    }
}

// The whole run flown now, from the level start as the run began, at 10 ms steps: a frame then costs
// the ghost one look-up. Nothing of the player's game is touched (see step_ghost).
static void fly_ghost_path()
{
    ghost_path_length = ghost_ready ? ghost_count - 1 : 0;
    ghost_flight = flown_ship;
    ghost_flight.ghost = -1;
    ghost_flight.flight_is_replayed = -1;
    ghost_flight.played_bits = -1;
    ghost_ships[0] = {ghost_flight.ship_x, ghost_flight.ship_y};
    const float picture_delta = frame_delta;
    frame_delta = 1.0f;
    std::swap(flight_assists, ghost_assists);
    for (int step = 0; step < ghost_path_length; step++) {
        step_ghost(&ghost_flight, ghost_steps[step]);
        ghost_path[step] = {ghost_flight.ship_x, ghost_flight.ship_y};
        ghost_path_flying[step] = ghost_flight.ship_state == flying;
    }
    std::swap(flight_assists, ghost_assists);
    frame_delta = picture_delta;
}

// A run from elsewhere (a world board's) offered as the next cave's ghost, in place of its kept run.
static bool ghost_offered, offered_ghost_flying;
static int offered_count;
static Assists offered_assists;

void offer_ghost_run(const unsigned char *steps, int count, const Assists &assists)
{
    if (count < 1 || count > RUN_MAX_STEPS)
        return;
    memcpy(ghost_steps, steps, count);
    offered_count = count;
    offered_assists = assists;
    ghost_offered = true;
}

void start_run_recording()
{
    if (watching)
        return;
    recording = true;
    recording_whole = true;
    recorded_count = 0;
    blown_up_before_step = false;
    recorded_header = {current_level, level_file_checksum(current_level), difficulty, flight_assists};

    ghost_ship_count = 0;
    ghost_next = 0;
    ghost_shown = read_setting_int("etc", "ghost", 1) ? -1 : 0;
    // The ghost is the best run of the records this flight counts for.
    RunHeader ghost_header;
    offered_ghost_flying = ghost_offered;
    if (ghost_offered) {
        ghost_offered = false;
        ghost_count = offered_count;
        ghost_header.assists = offered_assists;
        run_refusal = nullptr;
    } else {
        run_refusal = load_best_run(current_level, any_assist(flight_assists), ghost_steps, &ghost_count, &ghost_header);
    }
    ghost_ready = run_refusal == nullptr;
    ghost_assists = ghost_ready ? ghost_header.assists : flight_assists;
    if (run_refusal && strcmp(run_refusal, "there is none") != 0)
        fprintf(stderr, "The best run of cave %d is not shown: %s.\n", current_level, run_refusal);
    fly_ghost_path();
}

static bool key_is_bound(int scancode)
{
    for (int i = 0; i < CONTROL_COUNT; i++)
        if (key_bindings->*step_controls[i] == scancode)
            return true;
    return false;
}

void update_runs()
{
    const bool g_down = key[KEY_G] && !key_is_bound(KEY_G);
    if (g_down && !g_was_down && !watching) {
        ghost_shown = ghost_shown ? 0 : -1;
        store_setting("etc", "ghost", ghost_shown ? 1 : 0);
        const bool flying_now = ghost_next == 0 || ghost_path_flying[ghost_next - 1];
        ghost_ship_count = ghost_ready && ghost_shown && flying_now ? 1 : 0;
    }
    g_was_down = g_down;
}

int has_best_run(int level, bool assisted)
{
    int count;
    RunHeader header;
    return load_best_run(level, assisted, watched_steps, &count, &header) == nullptr;
}

static bool watching_stopped(bool pad_pressed)
{
    return keypressed() || pad_pressed;
}

// The goal reached, the last picture stays a moment (a key ends it sooner): the cave, not the
// level-complete screen, with the banner over it. The rules stand still meanwhile.
static void hold_goal_picture()
{
    const int held_from = tick_count;
    while (tick_count - held_from < GOAL_HOLD_MS) {
        poll_pad();
        if (watching_stopped(pad_button_pressed))
            break;
        wait_for_frame();
        clear_bitmap(back_buffer);
        draw_scene();
        present_frame();
    }
}

void watch_best_run(int level, bool assisted)
{
    int count;
    RunHeader header;
    if (load_best_run(level, assisted, watched_steps, &count, &header))
        return;
    watch_run(level, watched_steps, count, header);
}

void watch_run(int level, const unsigned char *steps, int count, const RunHeader &header)
{
    if (steps != watched_steps)
        memcpy(watched_steps, steps, count);

    const ShipFlight flight = flown_ship;
    const int level_before = current_level;
    const bool had_level = active_level != nullptr;
    const LevelResult result = last_result;
    const int crashes_before = crashes_at_level_start, ghosts_before = ghost_ship_count;
    const float camera_x_before = camera_x, camera_y_before = camera_y;
    Replay *const replay_before = replay;

    const int difficulty_before = difficulty;
    const Assists assists_before = flight_assists;

    watching = true;
    watching_run = 1;
    current_level = level;
    start_level();
    difficulty = header.difficulty;      // the layers it was seen with
    flight_assists = header.assists;     // and its speed, fuel and heat
    Replay playback = {watched_steps, count, 0};
    replay = &playback;
    flight_is_replayed = 1;
    ghost_ship_count = 0;
    pad_pressed_in_playback = false;
    restart_game_loop();
    while (ship_state != level_complete && playback.next_step < count && !watching_stopped(pad_pressed_in_playback))
        run_game_frame();
    if (ship_state == level_complete && !watching_stopped(pad_pressed_in_playback))
        hold_goal_picture();
    stop_thrust_sound();

    watching_run = 0;
    difficulty = difficulty_before;
    flight_assists = assists_before;
    flight_is_replayed = 0;
    replay = replay_before;
    watching = false;
    current_level = level_before;
    free_level(active_level);
    active_level = nullptr;
    if (had_level) {
        active_level = new_level();
        load_level(level_before);
    }
    flown_ship = flight;
    last_result = result;
    crashes_at_level_start = crashes_before;
    ghost_ship_count = ghosts_before;
    camera_x = camera_x_before;
    camera_y = camera_y_before;
    for (int i = 0; i < CONTROL_COUNT; i++)
        key[key_bindings->*step_controls[i]] = 0;
    clear_keybuf();
}

const unsigned char *recorded_steps(int *count)
{
    *count = recorded_count;
    return recorded;
}

// A cave flown from memory has no level file of its number to find a kept run by: its run is handed in,
// after start_run_recording found none.
void use_ghost_run(const unsigned char *steps, int count)
{
    if (count < 1 || count > RUN_MAX_STEPS || offered_ghost_flying)
        return;
    memcpy(ghost_steps, steps, count);
    ghost_count = count;
    ghost_next = 0;
    ghost_ready = true;
    run_refusal = nullptr;
    ghost_assists = flight_assists;
    fly_ghost_path();
}

bool run_file_cave(const unsigned char *data, size_t size, int *level, unsigned *level_checksum)
{
    if (size < RUN_HEADER_SIZE || memcmp(data, RUN_MAGIC, sizeof RUN_MAGIC) != 0)
        return false;
    *level = data[AT_LEVEL];
    *level_checksum = get_u32(data + AT_LEVEL_CHECKSUM);
    return true;
}

bool run_reaches_goal(const unsigned char *steps, int count, const Assists &assists, int start_x, int start_y)
{
    int crashes;
    return run_goal_step(steps, count, assists, start_x, start_y, &crashes) > 0;
}

int run_goal_step(const unsigned char *steps, int count, const Assists &assists, int start_x, int start_y,
                  int *crashes)
{
    // The values a cave's start gives the ship, on a record of the run's own.
    static ShipFlight proof;
    proof = flown_ship;
    proof.ship_x = (float)start_x;
    proof.ship_y = (float)start_y;
    proof.start_x = start_x;
    proof.start_y = start_y;
    proof.ship_vx = proof.ship_vy = proof.accel_x = proof.accel_y = 0;
    proof.fuel = proof.fuel_capacity = 100;
    proof.heat = 0;
    proof.heat_limit = 100;
    proof.landed = proof.thrust_sound_on = proof.named_pad = proof.controls = 0;
    proof.heat_warning_for = proof.fuel_warning_for = proof.refuelling_for = WARNING_OFF;
    proof.ship_state = flying;
    proof.crash_count = proof.destroyed_at = proof.level_done_at = 0;
    proof.level_time = 0;
    proof.ghost = -1;
    proof.flight_is_replayed = -1;
    proof.played_bits = -1;
    const float picture_delta = frame_delta;
    const Assists player_assists = flight_assists;
    frame_delta = 1.0f;
    flight_assists = assists;
    int goal_step = 0;
    for (int step = 0; step < count && !goal_step; step++) {
        step_ghost(&proof, steps[step]);
        if (proof.ship_state == level_complete)
            goal_step = step + 1;
    }
    flight_assists = player_assists;
    frame_delta = picture_delta;
    *crashes = proof.crash_count;
    return goal_step;
}
