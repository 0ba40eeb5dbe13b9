// motion.cpp -- the ship under gravity and thrust, heat and fuel limits, pixel collision, pads, sounds.
#include "game/motion.h"

#include <allegro.h>
#include <cmath>
#include <cstdlib>

#include "fx/music.h"
#include "fx/particles.h"
#include "game/flight.h"
#include "game/flow.h"
#include "game/masks.h"
#include "game/records.h"
#include "game/ship_flight.h"
#include "fx/sounds.h"
#include "level/level.h"
#include "level/tile_anim.h"
#include "render/scene.h"
#include "shell/clock.h"
#include "shell/datafile.h"
#include "shell/display.h"
#include "shell/program.h"
#include "shell/settings.h"

int &thrust_playing = flown_ship.thrust_playing;
int &destruction_cause = flown_ship.destruction_cause;
float &heat_warning_for = flown_ship.heat_warning_for, &fuel_warning_for = flown_ship.fuel_warning_for;
int &named_pad = flown_ship.named_pad;
float &pad_named_for = flown_ship.pad_named_for;

const int SHIP_WIDTH = 33, SHIP_HEIGHT = 27;   // the ship's box
const int CELL = TILE_SIZE, GRID = LEVEL_SIZE;

// Rates per 10 ms, in single precision: the comparisons below are made in float.
// Gravity, the thrust scale, the decay of thrust and the cooling are flight_rules' (flight.h).
const float ACCEL_FLOOR = 0.000001f;       // smaller accelerations are left alone
const float HEAT_FLOOR = 0.0001f;
const float LANDING_SINK = -0.17f;         // slower sinking than this may land
const float LANDING_DRIFT = 0.09f;         // and slower drifting than this either way

// Refuelling pads: fuel per 10 ms, by pad code from PAD_SLOW.
static const float pad_refuel_rates[] = {0.02f, 0.05f, 0.1f};

enum { EXPLOSION_BURSTS = 128, EXPLOSION_AMOUNT = 10 };

// Warnings: the share of the limit past which each one sounds, and a beep every half second.
const float HEAT_WARNING_SHARE = 0.75f;
const float FUEL_WARNING_SHARE = 0.2f;
const float WARNING_BEEP_EVERY = 50;     // 10 ms units
const float REFUEL_TICK_EVERY = 20;      // 10 ms units of refuelling between two ticks

float &refuelling_for = flown_ship.refuelling_for;
int &flight_is_replayed = flown_ship.flight_is_replayed;

int &touchdown_sounds = flown_ship.touchdown_sounds;
// The spot of the last touchdown that sounded. Thrust too weak to lift the ship clears `landed` and
// gravity sets it down again in the next steps: those touchdowns are the same landing and stay silent.
static int &touchdown_heard = flown_ship.touchdown_heard;
static float &heard_x = flown_ship.heard_x, &heard_y = flown_ship.heard_y;
const float LIFT_CLEAR = 2;   // pixels the ship rises off its spot before a touchdown there sounds again

// Advances a repeating sound's clock; true when it is due: as it starts, then every `every`.
static bool advance_repeat(float &on_for, bool active, float every)
{
    if (!active) {
        on_for = WARNING_OFF;
        return false;
    }
    if (on_for == WARNING_OFF) {
        on_for = 0;
        return true;
    }
    float before = on_for;
    on_for += frame_delta;
    return (int)(before / every) != (int)(on_for / every);
}

// A ghost is heard by nobody: no sample of its own, none of the player's stopped.
static SAMPLE *game_sample(int entry)
{
    return GameData && !flown_ship.ghost ? (SAMPLE *)GameData[entry].dat : nullptr;
}

static void ship_effect(int entry)
{
    if (!flown_ship.ghost)
        play_effect(entry, ship_pan());
}

int ship_pan()
{
    // Clamped before the conversion, so a ship far outside the picture cannot overflow it.
    float pan = (ship_x - camera_x + 16) * 256 / PICTURE_W;
    if (!(pan > 0))
        return 0;
    if (pan > 255)
        return 255;
    return (int)pan;
}

// A cell of the walking layer; off the grid counts as empty.
static int walking_cell(int row, int col)
{
    if (!active_level || row < 0 || row >= LEVEL_SIZE || col < 0 || col >= LEVEL_SIZE)
        return 0;
    return active_level->walking->rows[row][col];
}

static bool is_pad(int tile) { return tile >= PAD_SLOW && tile <= PAD_GOAL; }

static void move_ship()
{
    float fd = frame_delta;
    const FlightRules &rules = flight_rules;
    ship_vy = ship_vy - rules.gravity * fd + accel_y * rules.thrust_scale * fd;
    if (std::fabs(accel_y) > ACCEL_FLOOR)
        accel_y = accel_y * rules.accel_decay * fd;
    ship_vx = ship_vx + accel_x * rules.thrust_scale * fd;
    if (std::fabs(accel_x) > ACCEL_FLOOR)
        accel_x = accel_x * rules.accel_decay * fd;
    ship_x = ship_x + ship_vx * fd;
    ship_y = ship_y - ship_vy * fd;
}

static float clamp_cell(float value)
{
    if (value < 0)
        return 0;
    return value > GRID ? GRID : value;
}

// The walking-layer tiles around the ship, drawn in the ship's own coordinates, as MASK_AREA.
static void build_ship_area()
{
    clear_bitmap(ship_area_bitmap);
    if (!active_level) {
        build_mask(ship_area_bitmap, MASK_AREA);
        return;
    }
    int first_row = (int)clamp_cell(ship_y / CELL - 1);
    int first_col = (int)clamp_cell(ship_x / CELL - 1);
    float row_end = clamp_cell((ship_y + SHIP_HEIGHT) / CELL);
    float col_end = clamp_cell((ship_x + SHIP_WIDTH) / CELL);
    for (int row = first_row; row < row_end; row++) {
        for (int col = first_col; col < col_end; col++) {
            int tile = active_level->walking->rows[row][col];
            if (tile && tile_bitmaps[tile])
                draw_sprite(ship_area_bitmap, tile_bitmaps[tile], (int)(CELL * col - ship_x),
                            (int)(CELL * row - ship_y));
        }
    }
    build_mask(ship_area_bitmap, MASK_AREA);
}

static void apply_pad(int pad)
{
    if (pad == PAD_GOAL) {
        ship_state = level_complete;
        level_done_at = tick_count;
        if (flight_is_replayed)
            return;
        finish_level();
        ship_effect(DATA_GOAL);
        return;
    }
    // A tick as refuelling begins and every 200 ms of it; the instant pad fills with one tick.
    if (advance_repeat(refuelling_for, fuel < fuel_capacity, REFUEL_TICK_EVERY))
        ship_effect(DATA_REFUEL_TICK);
    if (pad == PAD_INSTANT) {
        fuel = fuel_capacity;
    } else {
        fuel += pad_refuel_rates[pad - PAD_SLOW] * frame_delta;
        if (fuel > fuel_capacity)
            fuel = fuel_capacity;
    }
}

// The cells under the left and right edge of the ship's box.
static void cells_under_feet(int &left, int &right)
{
    int row = (int)((ship_y + SHIP_HEIGHT) / CELL);
    left = walking_cell(row, (int)(ship_x / CELL));
    right = walking_cell(row, (int)((ship_x + SHIP_WIDTH - 1) / CELL));
}

// Both edges of the box over pads: the respawn point moves here; one pad under both also acts.
static void check_pad()
{
    int left, right;
    cells_under_feet(left, right);
    if (!is_pad(left) || !is_pad(right))
        return;
    start_x = (int)ship_x;
    start_y = (int)ship_y;
    if (left == right)
        apply_pad(left);
}

// A touchdown with one refuelling pad under both feet names that pad for a moment.
static void name_pad_underneath()
{
    int left, right;
    cells_under_feet(left, right);
    if (left == right && is_pad(left) && left != PAD_GOAL) {
        named_pad = left;
        pad_named_for = 0;
    }
}

static void age_pad_name()
{
    if (!named_pad)
        return;
    pad_named_for += frame_delta;
    if (pad_named_for >= PAD_NAME_SHOWN)
        named_pad = 0;
}

static void touch_down()
{
    name_pad_underneath();
    refuelling_for = WARNING_OFF;
    landed = -1;
    ship_vy = ship_vx = 0;
    accel_y = accel_x = 0;
    ship_x = (float)(int)ship_x;
    ship_y = (float)(int)ship_y;
    if (touchdown_heard && ship_x == heard_x && ship_y == heard_y)
        return;
    ship_effect(DATA_TOUCHDOWN);
    touchdown_sounds++;
    touchdown_heard = true;
    heard_x = ship_x;
    heard_y = ship_y;
}

// A ship that rose clear of its last landing spot, moved sideways, or left flight lands anew next time.
static void forget_landing_spot()
{
    if (touchdown_heard && (ship_state != flying || ship_y < heard_y - LIFT_CLEAR || ship_x != heard_x))
        touchdown_heard = false;
}

// A contact too fast to land. Sinking too fast onto a foot is a hard touchdown; sliding in on both
// feet is drifting; anything else (rising, or a side of the ship into a wall) is the rock.
static int fast_contact_cause(bool left_foot_down, bool right_foot_down)
{
    if (ship_vy > 0)
        return CAUSE_HIT_ROCK;
    if (ship_vy <= LANDING_SINK && (left_foot_down || right_foot_down))
        return CAUSE_TOO_FAST;
    return left_foot_down && right_foot_down ? CAUSE_DRIFTING : CAUSE_HIT_ROCK;
}

// Rock under the ship's left (x 0) or right (x SHIP_WIDTH - 1) foot, in the bottom row of its area.
static bool foot_down(int x)
{
    return getpixel(ship_area_bitmap, x, SHIP_HEIGHT - 1) != 0;
}

static void check_contact()
{
    bool touches = masks_overlap(MASK_SHIP, 0, 0, MASK_AREA, 0, 0);
    bool slow = ship_vy > LANDING_SINK && ship_vy <= 0 && ship_vx > -LANDING_DRIFT && ship_vx < LANDING_DRIFT;
    if (!slow) {
        if (touches)
            destroy_ship(fast_contact_cause(foot_down(0), foot_down(SHIP_WIDTH - 1)));
    } else if (landed) {
        check_pad();
    } else if (touches) {
        if (foot_down(0) && foot_down(SHIP_WIDTH - 1))
            touch_down();
        else
            destroy_ship(CAUSE_NOT_ON_BOTH_FEET);
    }
}

// The looping thrust sample follows thrust_sound_on; a missing sample only skips the calls.
static void update_thrust_sound()
{
    SAMPLE *thrust = game_sample(DATA_THRUST);
    int pan = ship_pan();
    if (thrust_sound_on && !thrust_playing) {
        if (thrust)
            play_sample(thrust, effect_volume, pan, thrust_freq, TRUE);
        thrust_playing = -1;
    }
    if (thrust_playing && thrust)
        adjust_sample(thrust, effect_volume, pan, thrust_freq, TRUE);
    if (!thrust_sound_on)
        stop_thrust_sound();
}

void stop_thrust_sound()
{
    SAMPLE *thrust = game_sample(DATA_THRUST);
    if (thrust)
        stop_sample(thrust);
    thrust_playing = 0;
}

static void update_warnings()
{
    bool heat_beep = advance_repeat(heat_warning_for, heat > heat_limit * HEAT_WARNING_SHARE, WARNING_BEEP_EVERY);
    bool fuel_beep = advance_repeat(fuel_warning_for, fuel < fuel_capacity * FUEL_WARNING_SHARE, WARNING_BEEP_EVERY);
    if ((heat_beep || fuel_beep) && !flown_ship.ghost)
        play_effect(DATA_WARNING_BEEP);
}

void update_ship()
{
    // The tiles and the music's dip under the engine belong to the player's step alone.
    if (!flown_ship.ghost) {
        animate_tiles();
        follow_engine(thrust_playing);
    }
    forget_landing_spot();
    if (ship_state == level_complete) {
        if (!flown_ship.ghost)
            clear_keybuf();
        return;
    }
    if (ship_state != flying)
        return;
    // A cave with no level file behind it shows a screen instead; a ship burning out of sight there
    // must not overheat and add a crash to the count that screen shows.
    if (level_file_state != LEVEL_READ)
        return;

    if (!landed) {
        move_ship();
        forget_landing_spot();
    }

    if (heat > heat_limit) {
        destroy_ship(CAUSE_OVERHEATED);
        heat = heat_limit;
        update_thrust_sound();
        return;
    }
    if (heat > HEAT_FLOOR) {
        heat -= flight_rules.cooling * frame_delta;
        if (heat <= 0)
            heat = HEAT_FLOOR;
    }
    if (fuel < 0)
        fuel = 0;

    age_pad_name();
    build_ship_area();
    check_contact();
    update_thrust_sound();
    if (ship_state == flying)
        update_warnings();
}

void destroy_ship(int cause)
{
    destruction_cause = cause;
    crash_count++;
    ship_state = destroyed;
    thrust_sound_on = 0;
    if (flown_ship.ghost) {
        // Its wreck is neither shown nor heard, and takes no draw of rand() from the player's.
        destroyed_at = tick_count;
        return;
    }
    if (practice_flight == NO_PRACTICE)
        saved_crash_count = crash_count;

    for (DebrisPiece &piece : debris) {
        piece.x = ship_x;
        piece.y = ship_y;
        piece.direction = (float)(rand() % 256);
        piece.angle = (float)(rand() % 256);
        piece.spin = (rand() % 256) * 0.03125f - 4;
    }

    // The roar ends as the explosion starts, even when the wreck was made from the pause menu: the two
    // never sound together, and the mix's headroom counts on it.
    stop_thrust_sound();
    int frequency = 750 + rand() % 500;
    if (SAMPLE *explosion = game_sample(DATA_EXPLOSION))
        play_sample(explosion, effect_volume, ship_pan(), frequency, FALSE);

    for (int i = 0; i < EXPLOSION_BURSTS; i++)
        emit_particles(ship_particles, EXPLOSION_AMOUNT, (int)(ship_x + 16), (int)(ship_y + 13),
                       (float)(rand() % 256));

    destroyed_at = tick_count;
    clear_keybuf();
}
