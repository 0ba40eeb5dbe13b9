// flow.cpp -- one game: difficulty choice or resume, the game loop, the pause menu, respawn, level advance.
#include "game/flow.h"

#include <allegro.h>

#include "fx/music.h"
#include "fx/stars.h"
#include "game/assists.h"
#include "game/flight.h"
#include "game/motion.h"
#include "game/records.h"
#include "game/replay.h"
#include "game/ship_flight.h"
#include "level/level.h"
#include "render/scene.h"
#include "shell/clock.h"
#include "shell/datafile.h"
#include "shell/joystick.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "ui/credits.h"
#include "ui/high_scores.h"
#include "ui/menu.h"
#include "ui/options.h"
#include "ui/title.h"
#include "shell/display.h"

int &ship_state = flown_ship.ship_state;
int current_level;
int &crash_count = flown_ship.crash_count;
int difficulty;
int &start_x = flown_ship.start_x, &start_y = flown_ship.start_y;
int &destroyed_at = flown_ship.destroyed_at;
int &level_done_at = flown_ship.level_done_at;
int practice_flight = NO_PRACTICE;

// Measured time not yet run as logic steps, in game milliseconds x 100 (a real millisecond is worth the
// speed assist's per cent of them); only the game loop knows about it.
static int carried_time = 0;
enum { STEP_TIME = STEP_MS * 100 };

enum { KEY_WAIT_MS = 1000 };
// "Resume Game" backdates both waits, so a pending respawn or advance takes a key 100 ms later.
enum { RESUMED_AT = -900 };

enum DifficultyChoice { DIFFICULTY_CANCEL = 3 };

enum PauseItem {
    PAUSE_RESUME, PAUSE_BLOW_UP, PAUSE_NEW_GAME, PAUSE_END_GAME,
    PAUSE_OPTIONS, PAUSE_CREDITS, PAUSE_HIGH_SCORE, PAUSE_QUIT, PAUSE_ITEM_COUNT
};
static const char PAUSE_ITEMS[] =
    "Resume Game\0Get Blowed Up\0New Game\0End Game\0Options\0Credits\0High Score\0Quit";

static FONT *title_font() { return (FONT *)GameData[DATA_TITLE_FONT].dat; }
static FONT *item_font() { return (FONT *)GameData[DATA_ITEM_FONT].dat; }

static bool confirm(const char *question, const char *packed_answers)
{
    clear_keybuf();
    return run_menu(draw_scene, title_font(), question, 2, item_font(), packed_answers) == 0;
}

// Returns false when the player cancels.
static bool choose_difficulty()
{
    current_level = 1;
    crash_count = 0;
    int choice = run_menu(draw_title_backdrop, title_font(), "Select Difficulty", 4, item_font(),
                          "Wimp\0Average\0Masochist\0Cancel");
    if (choice == DIFFICULTY_CANCEL)
        return false;
    difficulty = choice;
    saved_difficulty = choice;
    store_setting("etc", "c", -1);
    start_campaign_run();
    return true;
}

// Every value the motion reads starts afresh, so a cave's first steps are the same whatever was flown
// before (a recording made after another flight must fly as one made first).
static void reset_level_values()
{
    ship_vx = ship_vy = 0;
    accel_x = accel_y = 0;
    heat_warning_for = fuel_warning_for = refuelling_for = WARNING_OFF;
    thrust_sound_on = 0;
    named_pad = 0;   // a pad of an earlier cave or game is not named over the new start
    heat = 0;
    camera_x = camera_y = 0;
    heat_limit = 100;
    fuel_capacity = 100;
    fuel = 100;
    ship_state = flying;
}

static void begin_level()
{
    start_x = level_start_x;
    start_y = level_start_y;
    ship_x = (float)start_x;
    ship_y = (float)start_y;
    create_parallax_stars();
    landed = 0;
    take_chosen_assists();
    start_level_timing();
    start_run_recording();
}

void start_level()
{
    reset_level_values();
    free_level(active_level);
    active_level = new_level();
    load_level(current_level);
    begin_level();
}

void start_level_in_memory()
{
    reset_level_values();
    begin_level();
}

void restart_game_loop()
{
    tick_count = 0;
    last_tick = 0;
    frame_delta = 0;
    carried_time = 0;
    clear_keybuf();
}

// The rules see 10 ms steps and nothing else, so the same keys fly the same path at any frame rate and
// at any speed: a slower game only spaces the same steps further apart in real time.
int run_logic_steps()
{
    update_frame_clock();
    update_frame_keys();   // by the real frame_delta, before the steps set it to theirs
    const int speed = flight_assists.speed;
    // The picture (particles, wreck, stars) slows with the game.
    const float picture_delta = speed == FULL_SPEED ? frame_delta : frame_delta * speed / (float)FULL_SPEED;
    const int due = carried_time + frame_ms * speed;
    const int steps = due / STEP_TIME;
    carried_time = due % STEP_TIME;
    for (int i = 0; i < steps; i++) {
        before_logic_step();
        frame_delta = 1.0f;
        update_flight();
        update_ship();
        after_logic_step();
    }
    frame_delta = picture_delta;   // the picture (particles, wreck, stars) moves by the measured time
    return steps;
}

// The frame cap waits STEP_MS less what it is told is carried; at a slower speed the next step is further
// off than STEP_MS, so what is carried may be below 0.
static int carried_for_frame_cap()
{
    const int speed = flight_assists.speed;
    return STEP_MS - (STEP_TIME - carried_time + speed - 1) / speed;
}

void compose_game_frame()
{
    poll_pad();   // once a frame: every step of it sees the same pad
    play_music(flight_piece());
    run_logic_steps();
    update_runs();
    draw_scene_picture();   // covers the whole picture: no clear first
}

void run_game_frame()
{
    wait_for_frame(carried_for_frame_cap());
    compose_game_frame();
    present_game_frame();
}

void update_respawn()
{
    if (!replayed_respawn(!flown_ship.ghost && tick_count - destroyed_at > KEY_WAIT_MS &&
                          (keypressed() || pad_button_pressed)))
        return;
    ship_x = (float)start_x;
    ship_y = (float)start_y;
    ship_vx = ship_vy = 0;
    accel_x = accel_y = 0;
    heat = 0;
    fuel = fuel_capacity;
    landed = 0;
    ship_state = flying;
}

enum { KEY_BUFFER_SIZE = 64 };   // the library's; a buffer that never empties is not looked at for ever
// F12 on the level-complete screen takes a picture of it (draw_scene does, while the key is held): its
// presses are taken from the buffer here and never count as the key that goes on.
static bool key_other_than_screenshot()
{
    for (int looked = 0; looked < KEY_BUFFER_SIZE && keypressed(); looked++) {
        int scancode = 0;
        const int character = ureadkey(&scancode);
        if (scancode != KEY_F12) {
            if (keyboard_driver)
                simulate_ukeypress(character, scancode);   // left waiting, as a looked-at key is
            return true;
        }
    }
    return false;
}

// The stars stay, and so do heat_limit and fuel_capacity. The respawn point is the new level's
// start until the ship first rests on a pad there.
void update_level_advance()
{
    if (tick_count - level_done_at <= KEY_WAIT_MS || !(key_other_than_screenshot() || pad_button_pressed))
        return;
    if (practice_flight != NO_PRACTICE) {
        practice_flight = PRACTICE_OVER;
        return;
    }
    ship_state = flying;
    free_level(active_level);
    active_level = new_level();
    advance_campaign_run();
    current_level++;
    saved_level = current_level;
    load_level(current_level);

    ship_x = (float)level_start_x;
    ship_y = (float)level_start_y;
    fuel = fuel_capacity;
    landed = 0;
    ship_vx = ship_vy = 0;
    accel_x = accel_y = 0;
    camera_x = camera_y = 0;
    heat = 0;
    named_pad = 0;
    start_x = level_start_x;
    start_y = level_start_y;
    take_chosen_assists();
    start_level_timing();
    start_run_recording();

    store_setting("etc", "l", current_level);
    store_setting("etc", "x", crash_count);
    store_setting("etc", "d", difficulty);
}

enum PauseOutcome { BACK_TO_GAME, START_NEW_GAME, END_GAME };

// The live scene stays behind every menu opened from here; a flying ship stands still meanwhile.
static PauseOutcome run_pause_menu()
{
    for (;;) {
        clear_keybuf();
        draw_scene();
        switch (run_menu(draw_scene, title_font(), "Vorlake", PAUSE_ITEM_COUNT, item_font(), PAUSE_ITEMS)) {
        case PAUSE_RESUME:
            destroyed_at = RESUMED_AT;
            level_done_at = RESUMED_AT;
            return BACK_TO_GAME;
        case PAUSE_BLOW_UP:
            // With frame_delta 0 the explosion starts no particles; debris, sound and count as any crash.
            last_tick = 0;
            tick_count = 0;
            frame_delta = 0;
            destroy_ship(CAUSE_SELF_DESTRUCTED);
            note_blow_up();
            return BACK_TO_GAME;
        case PAUSE_NEW_GAME:
            if (confirm("Current game will be lost!", "New game\0Cancel"))
                return START_NEW_GAME;
            break;
        case PAUSE_END_GAME:
            if (confirm("Really end game?", "Yes\0No"))
                return END_GAME;
            break;
        case PAUSE_OPTIONS:
            options_screen(draw_scene);
            break;
        case PAUSE_CREDITS:
            show_credits(credits_table, draw_scene);
            break;
        case PAUSE_HIGH_SCORE:
            show_high_scores(HUB_FROM_GAME);
            break;
        default:
            quit_program(draw_scene);
            break;
        }
    }
}

// Frames until Escape or the pad opens the pause menu, the pause menu, and again, until the menu ends
// the game (or a practice flight's goal does).
static PauseOutcome play_until_game_ends()
{
    PauseOutcome outcome;
    do {
        restart_game_loop();
        while (!key[KEY_ESC] && !pad_pause_held && practice_flight != PRACTICE_OVER)
            run_game_frame();
        if (!thrust_playing)   // the flight steps that lift the music's dip stand still in the menu
            lift_music_dip();
        outcome = practice_flight == PRACTICE_OVER ? END_GAME : run_pause_menu();
    } while (outcome == BACK_TO_GAME);
    // The sound step runs only in flight, so a burn that was on when the game ended would go on.
    stop_thrust_sound();
    return outcome;
}

// The saved game's level and crashes stay untouched; no campaign run, so no campaign record.
void start_practice(int level)
{
    practice_flight = PRACTICE_FLYING;
    current_level = level;
    crash_count = 0;
    difficulty = saved_difficulty;
    campaign_run_ms = NO_RECORD;
    start_level();
}

void fly_practice(int level)
{
    start_practice(level);
    const PauseOutcome outcome = play_until_game_ends();
    practice_flight = NO_PRACTICE;
    if (outcome == START_NEW_GAME)
        run_game(NEW_GAME);
}

void run_game(int mode)
{
    for (;;) {
        if (mode != RESUME_GAME) {
            if (!choose_difficulty())
                return;
        } else {
            current_level = saved_level;
            // A finished campaign resumes in its last cave, to be flown again, not in the empty one after it.
            const int last = find_last_level();
            if (last > 0 && current_level > last)
                current_level = last;
            crash_count = saved_crash_count;
            difficulty = saved_difficulty;
            resume_campaign_run();
        }
        start_level();
        if (play_until_game_ends() == END_GAME)
            return;
        mode = NEW_GAME;
    }
}
