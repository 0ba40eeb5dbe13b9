// replay.cpp -- records every flight step by step, keeps a cave's best run, plays runs back as a ghost
// (its own flight values, swapped in around its step) or on their own, and reads and writes run files.
#include "game/replay.h"

#include <allegro.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "fx/particles.h"
#include "game/flight.h"
#include "game/flow.h"
#include "game/motion.h"
#include "game/records.h"
#include "level/level.h"
#include "level/tile_anim.h"
#include "render/scene.h"
#include "shell/clock.h"
#include "shell/datafile.h"
#include "shell/joystick.h"
#include "shell/settings.h"

Replay *replay = nullptr;
const char *run_folder = "replays";
int ghost_shown = -1;
const char *run_refusal = nullptr;

static int KeyBindings::*const step_controls[] = {
    &KeyBindings::max_accel, &KeyBindings::med_accel, &KeyBindings::min_accel,
    &KeyBindings::left_accel, &KeyBindings::right_accel, &KeyBindings::max_lr_accel,
};
enum { CONTROL_COUNT = sizeof step_controls / sizeof step_controls[0] };

// The file: "VKRUN", the format, the cave's number, its level file's checksum, the step count, the run
// count, then the runs as a stream of bits, low bit of each byte first. A run names its step byte by its
// place among the last distinct ones (a flight mostly goes back to the keys it just let go): "0" the one
// before the current, "10" and "110" the two before that, "111" and eight bits a byte not among them.
// Its length follows in Elias gamma code: as many 0s as the length has bits after its top one, then
// the length's bits from the top.
static const unsigned char RUN_MAGIC[5] = {'V', 'K', 'R', 'U', 'N'};
enum { RUN_FORMAT = 1, RUN_HEADER_SIZE = 5 + 1 + 1 + 4 + 4 + 4, RECENT_BYTES = 4, LENGTH_BITS_MAX = 18 };
// A step takes at most twelve bits (a byte of its own, a run of one); a larger file is no run file.
enum { RUN_FILE_MAX = RUN_HEADER_SIZE + RUN_MAX_STEPS * 20 / 8 + 1 };

// The recording of the flight in progress.
static unsigned char recorded[RUN_MAX_STEPS];
static int recorded_count;
static bool recording, recording_whole;
static int step_bits;            // the byte of the step being run
static bool blown_up_before_step;
static bool run_to_keep;         // the goal was reached with the cave's best time; written after the steps
static int recorded_level;
static unsigned recorded_checksum;

// While a played step runs, its byte; -1 in live play.
static int played_bits = -1;
static bool pad_pressed_in_playback;
static bool watching;
static bool g_was_down;          // G toggles once a press

// Everything a step of the rules may change, so that a second ship can be flown between the player's steps.
struct FlightCopy {
    float x, y, vx, vy, accel_x, accel_y, fuel, fuel_capacity, heat, heat_limit;
    int landed, thrust_sound_on, thrust_freq, thrust_playing;
    int state, crash_count, saved_crash_count, start_x, start_y, destroyed_at, level_done_at, destruction_cause;
    float heat_warning_for, fuel_warning_for, refuelling_for;
    int named_pad, touchdown_sounds;
    float pad_named_for;
    double level_time;
    DebrisPiece debris[DEBRIS_COUNT];
};

static void copy_flight(FlightCopy &c)
{
    c = {ship_x, ship_y, ship_vx, ship_vy, accel_x, accel_y, fuel, fuel_capacity, heat, heat_limit,
         landed, thrust_sound_on, thrust_freq, thrust_playing,
         ship_state, crash_count, saved_crash_count, start_x, start_y, destroyed_at, level_done_at, destruction_cause,
         heat_warning_for, fuel_warning_for, refuelling_for, named_pad, touchdown_sounds, pad_named_for,
         level_time, {}};
    memcpy(c.debris, debris, sizeof c.debris);
}

static void put_flight(const FlightCopy &c)
{
    ship_x = c.x;
    ship_y = c.y;
    ship_vx = c.vx;
    ship_vy = c.vy;
    accel_x = c.accel_x;
    accel_y = c.accel_y;
    fuel = c.fuel;
    fuel_capacity = c.fuel_capacity;
    heat = c.heat;
    heat_limit = c.heat_limit;
    landed = c.landed;
    thrust_sound_on = c.thrust_sound_on;
    thrust_freq = c.thrust_freq;
    thrust_playing = c.thrust_playing;
    ship_state = c.state;
    crash_count = c.crash_count;
    saved_crash_count = c.saved_crash_count;
    start_x = c.start_x;
    start_y = c.start_y;
    destroyed_at = c.destroyed_at;
    level_done_at = c.level_done_at;
    destruction_cause = c.destruction_cause;
    heat_warning_for = c.heat_warning_for;
    fuel_warning_for = c.fuel_warning_for;
    refuelling_for = c.refuelling_for;
    named_pad = c.named_pad;
    touchdown_sounds = c.touchdown_sounds;
    pad_named_for = c.pad_named_for;
    level_time = c.level_time;
    memcpy(debris, c.debris, sizeof debris);
}

// The ghost: the cave's kept run, flown on its own flight values.
static unsigned char ghost_steps[RUN_MAX_STEPS];
static int ghost_count, ghost_next;
static bool ghost_ready;
static FlightCopy ghost_flight;
static ParticleSource *ghost_exhaust;   // takes the ghost's exhaust, never drawn

// A run watched on its own.
static unsigned char watched_steps[RUN_MAX_STEPS];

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

void run_file_path(char *path, int size, int level)
{
    snprintf(path, size, "%s/level%02d.run", run_folder, level);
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

static std::string run_file_bytes(int level, unsigned checksum, const unsigned char *steps, int count)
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
    out += (char)level;
    put_u32(out, checksum);
    put_u32(out, (unsigned)count);
    put_u32(out, runs);
    return out + body.bytes;
}

bool write_run_file(const char *path, int level, unsigned checksum, const unsigned char *steps, int count)
{
    if (count < 1 || count > RUN_MAX_STEPS || level < 1 || level > 255)
        return false;
    mkdir(run_folder, 0755);   // already there is fine; any other failure shows in the write
    return write_file_atomically(path, run_file_bytes(level, checksum, steps, count));
}

const char *parse_run(const unsigned char *data, size_t size, int level, unsigned checksum,
                      unsigned char *steps, int capacity, int *count)
{
    *count = 0;
    if (size < RUN_HEADER_SIZE || memcmp(data, RUN_MAGIC, sizeof RUN_MAGIC) != 0)
        return "it is no run file";
    if (data[5] != RUN_FORMAT)
        return "it was written by another version of the game";
    if (data[6] != level)
        return "it belongs to another cave";
    if (get_u32(data + 7) != checksum)
        return "it was flown in another version of this cave";
    const unsigned step_count = get_u32(data + 11), run_count = get_u32(data + 15);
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
    return nullptr;
}

const char *read_run_file(const char *path, int level, unsigned checksum, unsigned char *steps, int capacity,
                          int *count)
{
    *count = 0;
    FILE *file = fopen(path, "rb");
    if (!file)
        return "there is none";
    static unsigned char bytes[RUN_FILE_MAX + 1];
    const size_t size = fread(bytes, 1, sizeof bytes, file);
    const bool failed = ferror(file);
    fclose(file);
    if (failed || size > RUN_FILE_MAX)
        return "it is damaged";
    return parse_run(bytes, size, level, checksum, steps, capacity, count);
}

// The kept run of a cave, checked against its level file now.
static const char *load_best_run(int level, unsigned char *steps, int *count)
{
    char path[256];
    run_file_path(path, sizeof path, level);
    return read_run_file(path, level, level_file_checksum(level), steps, RUN_MAX_STEPS, count);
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

static int held_controls()
{
    int bits = 0;
    for (int i = 0; i < CONTROL_COUNT; i++)
        if (control_held(step_controls[i]))
            bits |= 1 << i;
    return bits;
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
    // A wreck and a ship on the goal read no flight keys: those steps stay equal and make long runs.
    step_bits = ship_state == flying ? held_controls() : 0;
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

// One step of the ghost's run on its own flight values. What the player's step reads or feels is put
// aside: its keys and pad, its key buffer, the sounds, the exhaust, the tile animation's tick.
static void step_ghost()
{
    FlightCopy player;
    copy_flight(player);
    char keys_before[KEY_MAX];
    memcpy(keys_before, (const char *)key, sizeof keys_before);
    const KeyBindings pad_before = pad_held;
    const int pad_pressed_before = pad_button_pressed, played_before = played_bits;
    int waiting[64], scancodes[64], waiting_count = 0;
    while (waiting_count < 64 && keypressed()) {
        waiting[waiting_count] = ureadkey(&scancodes[waiting_count]);
        waiting_count++;
    }
    DATAFILE *const data = GameData;
    ParticleSource *const exhaust = ship_particles;
    const int sounds = sound_on, tiles_due = tile_anim_due;
    GameData = nullptr;
    ship_particles = ghost_exhaust;
    sound_on = 0;
    tile_anim_due = 0;
    flight_is_replayed = 1;

    put_flight(ghost_flight);
    memset((char *)key, 0, sizeof keys_before);
    hold_step(ghost_steps[ghost_next++]);
    update_flight();
    update_ship();
    copy_flight(ghost_flight);

    flight_is_replayed = 0;
    GameData = data;
    ship_particles = exhaust;
    sound_on = sounds;
    tile_anim_due = tiles_due;
    memcpy((char *)key, keys_before, sizeof keys_before);
    pad_held = pad_before;
    pad_button_pressed = pad_pressed_before;
    played_bits = played_before;
    for (int i = 0; i < waiting_count; i++)
        simulate_ukeypress(waiting[i], scancodes[i]);
    put_flight(player);
}

void after_logic_step()
{
    if (!replay && recording) {
        if (recorded_count < RUN_MAX_STEPS)
            recorded[recorded_count++] = (unsigned char)step_bits;
        else
            recording_whole = false;
        if (ship_state == level_complete) {
            recording = false;
            run_to_keep = recording_whole && last_result.level == current_level && last_result.new_time;
        }
    }
    played_bits = -1;
    // The run's last step is the one that reached the goal: the ghost rests on the pad before it.
    if (ghost_ready && !watching && ghost_next < ghost_count - 1) {
        step_ghost();
        ghost_ship_count = ghost_shown && ghost_flight.state == flying ? 1 : 0;
        ghost_ships[0] = {ghost_flight.x, ghost_flight.y};
    }
}

void start_run_recording()
{
    if (watching)
        return;
    recording = true;
    recording_whole = true;
    recorded_count = 0;
    run_to_keep = false;
    blown_up_before_step = false;
    recorded_level = current_level;
    recorded_checksum = level_file_checksum(current_level);

    ghost_ship_count = 0;
    ghost_next = 0;
    ghost_shown = read_setting_int("etc", "ghost", 1) ? -1 : 0;
    run_refusal = load_best_run(current_level, ghost_steps, &ghost_count);
    ghost_ready = run_refusal == nullptr && recorded_checksum != 0;
    if (run_refusal && strcmp(run_refusal, "there is none") != 0)
        fprintf(stderr, "The best run of cave %d is not shown: %s.\n", current_level, run_refusal);
    if (ghost_ready && !ghost_exhaust)
        ghost_exhaust = new_particle_source(1, 1, 1, 1000);
    copy_flight(ghost_flight);   // the level start, as the run began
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
        ghost_ship_count = ghost_ready && ghost_shown && ghost_flight.state == flying ? 1 : 0;
    }
    g_was_down = g_down;
    if (run_to_keep) {
        run_to_keep = false;
        char path[256];
        run_file_path(path, sizeof path, recorded_level);
        if (!write_run_file(path, recorded_level, recorded_checksum, recorded, recorded_count))
            fprintf(stderr, "The best run of cave %d could not be written to %s.\n", recorded_level, path);
    }
}

int has_best_run(int level)
{
    int count;
    return load_best_run(level, watched_steps, &count) == nullptr;
}

void watch_best_run(int level)
{
    int count;
    if (load_best_run(level, watched_steps, &count))
        return;

    FlightCopy flight;
    copy_flight(flight);
    const int level_before = current_level;
    const bool had_level = active_level != nullptr;
    const LevelResult result = last_result;
    const int crashes_before = crashes_at_level_start, ghosts_before = ghost_ship_count;
    const float camera_x_before = camera_x, camera_y_before = camera_y;
    Replay *const replay_before = replay;

    watching = true;
    current_level = level;
    start_level();
    Replay playback = {watched_steps, count, 0};
    replay = &playback;
    flight_is_replayed = 1;
    ghost_ship_count = 0;
    pad_pressed_in_playback = false;
    restart_game_loop();
    while (ship_state != level_complete && playback.next_step < count && !keypressed() && !pad_pressed_in_playback)
        run_game_frame();
    stop_thrust_sound();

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
    put_flight(flight);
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
    if (count < 1 || count > RUN_MAX_STEPS)
        return;
    memcpy(ghost_steps, steps, count);
    ghost_count = count;
    ghost_next = 0;
    ghost_ready = true;
    run_refusal = nullptr;
    if (!ghost_exhaust)
        ghost_exhaust = new_particle_source(1, 1, 1, 1000);
}
