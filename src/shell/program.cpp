// program.cpp -- start-up in its fixed order, the main menu loop, the confirmed quit and fatal errors.
#include "shell/program.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "shell/clock.h"
#include "shell/datafile.h"
#include "shell/desktop.h"
#include "shell/display.h"
#include "shell/files.h"
#include "shell/joystick.h"
#include "shell/settings.h"
#include "game/assists.h"
#include "game/flow.h"
#include "game/masks.h"
#include "game/medals.h"
#include "game/replay.h"
#include "level/cave_folder.h"
#include "level/level.h"
#include "online/online.h"
#include "fx/music.h"
#include "fx/particles.h"
#include "fx/stars.h"
#include "render/text_sprite.h"
#include "ui/menu.h"
#include "ui/title.h"
#include "ui/options.h"
#include "ui/credits.h"
#include "ui/high_scores.h"
#include "ui/editor.h"

BITMAP *back_buffer = nullptr;
BITMAP *ship_area_bitmap = nullptr;
int screen_depth = 8;
int fullscreen = -1;
const int color_depths[] = {8, 32, 24, 16, 15, 0};

void trace(const char *, ...)
{
}

static int try_depths(int card, int width, int height)
{
    for (const int *depth = color_depths; *depth; depth++) {
        screen_depth = *depth;
        set_color_depth(*depth);
        if (set_picture_mode(card, width, height) == 0)
            return 1;
    }
    return 0;
}

void show_error(const char *format, ...)
{
    char message[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    fprintf(stderr, "vorlake: %s\n", message);
    fflush(stderr);
    // Without a system driver (no display) the library would only print it again, on standard output.
    if (system_driver && system_driver->id != SYSTEM_NONE)
        allegro_message("%s", message);
}

[[noreturn]] static void no_graphics_driver()
{
    show_error("Sorry, no suitable GFX driver could be found :-\\");
    allegro_exit();
    exit(1);
}

static int try_cards(int card, int scale)
{
    mode_scale = scale;
    if (try_depths(card, PICTURE_W * scale, PICTURE_H * scale))
        return 1;
    // Many desktops offer no full-screen mode of that size at all: a window is better than nothing, at a
    // scale whose window fits the work area with its frame.
    if (card == GFX_AUTODETECT_FULLSCREEN) {
        const int window = window_scale();
        mode_scale = window < scale ? window : scale;
        if (try_depths(GFX_AUTODETECT_WINDOWED, PICTURE_W * mode_scale, PICTURE_H * mode_scale)) {
            fullscreen = 0;
            return 1;
        }
    }
    return 0;
}

void select_graphics_mode(int card, int width, int height)
{
    const int fit = width / PICTURE_W < height / PICTURE_H ? width / PICTURE_W : height / PICTURE_H;
    const int scale = fit > 1 ? fit : 1;
    // A scaled size the display refuses everywhere still leaves the picture at its own size.
    if (!try_cards(card, scale)) {
        if (scale == 1 || !try_cards(card, 1))
            no_graphics_driver();
    }
    fit_picture_to_screen();
    set_window_icon();   // the mode's window may be a new one
}

void fatal_error(const char *message)
{
    set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
    show_error("%s", message);
    if (back_buffer)
        destroy_bitmap(back_buffer);
    back_buffer = nullptr;
    unload_datafile(GameData);
    GameData = nullptr;
    stop_online();
    save_settings();   // what the run changed is kept, as on a quit
    allegro_exit();
    exit(1);
}

// What "Yes" to "Really Quit?" does: the settings stored and written, everything released, status 0.
[[noreturn]] static void end_program()
{
    write_quit_settings();
    stop_online();

    destroy_bitmap(back_buffer);
    back_buffer = nullptr;
    unload_datafile(GameData);
    GameData = nullptr;
    free_particle_source(ship_particles);
    ship_particles = nullptr;
    free_level(active_level);
    active_level = nullptr;
    free_tiles();
    free_text_slots();
    free_key_bindings(key_bindings);
    key_bindings = nullptr;
    destroy_transition_stars(transition_stars);
    transition_stars = nullptr;
    free_music();

    set_palette(default_palette);
    set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
    if (!save_settings())
        show_error("The settings could not be saved: vorlake.ini keeps the ones from before.");
    allegro_exit();
    exit(0);
}

void quit_program(Backdrop backdrop)
{
    clear_keybuf();
    int answer = run_menu(backdrop, (FONT *)GameData[DATA_TITLE_FONT].dat, "Really Quit?", 2,
                          (FONT *)GameData[DATA_ITEM_FONT].dat, "Yes\0No");
    if (answer == 0)
        end_program();
}

volatile sig_atomic_t quit_signal = 0;

static void note_quit_signal(int number)
{
    quit_signal = number;
}

// After the library's own handlers (allegro_init installs them, and they end the program at once with an
// abort): these take their place and only note the signal.
void catch_quit_signals()
{
    struct sigaction action = {};
    action.sa_handler = note_quit_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        sigaction(number, &action, nullptr);
}

void quit_if_signalled()
{
    if (quit_signal && back_buffer && GameData)
        end_program();
}

// Without a sound device every driver the library tries (ALSA, JACK, ...) prints pages of its own errors:
// they go nowhere, and one line says the game plays silent.
static void install_sound_quietly()
{
    fflush(stderr);
    const int kept_stderr = dup(STDERR_FILENO);
    const int nowhere = open("/dev/null", O_WRONLY);
    if (kept_stderr >= 0 && nowhere >= 0)
        dup2(nowhere, STDERR_FILENO);
    if (nowhere >= 0)
        close(nowhere);
    const bool installed = install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, nullptr) == 0;
    fflush(stderr);
    if (kept_stderr >= 0) {
        dup2(kept_stderr, STDERR_FILENO);
        close(kept_stderr);
    }
    if (!installed || digi_card == DIGI_NONE) {
        printf("No sound device found: Vorlake plays silent.\n");
        fflush(stdout);
    }
}

void start_up()
{
    name_window();
    // No system driver (no display to open) leaves nothing to set a mode on; the message goes to stderr.
    if (allegro_init() != 0)
        no_graphics_driver();

    char title[64];
    snprintf(title, sizeof title, "Vorlake %s", VERSION_TEXT);
    set_window_title(title);

    catch_quit_signals();
    open_settings("vorlake.ini");
    sweep_leftovers(run_folder);
    finish_cave_saves();
    proven_caves_path = "caves.proven";
    remove_unfinished_saves(proven_caves_path);
    read_online_settings();
    start_online();   // only with a board server set: otherwise no thread, no network, no online/ folder
    read_saved_game();
    read_par_times();
    read_assists();

    install_keyboard();
    key_bindings = read_key_bindings();
    install_joystick(JOY_TYPE_AUTODETECT);   // no pad or a failed install: the keyboard alone, as ever
    read_pad_mapping();
    install_timer();
    install_mouse();
    use_patch_index();
    // A centred voice may reach full scale: the samples and scores are levelled to leave the headroom,
    // where the library's default halves every voice and leaves the music 15 dB too quiet.
    set_volume_per_voice(0);
    install_sound_quietly();
    load_music();
    read_sound_settings();
    apply_volume(sound_vol, music_vol);

    read_display_settings();
    const int scale = desktop_scale();
    select_graphics_mode(GFX_AUTODETECT_FULLSCREEN, PICTURE_W * scale, PICTURE_H * scale);

    ship_particles = new_particle_source(15, 250, 8, 1000);
    transition_stars = create_transition_stars();   // spread over the screen, so after the mode

    load_game_data();

    back_buffer = create_bitmap(PICTURE_W, PICTURE_H);
    ship_area_bitmap = create_bitmap(33, 27);
    build_mask((BITMAP *)GameData[DATA_SHIP_MASK].dat, MASK_SHIP);

    install_frame_timers();   // only now, after everything has been loaded
    catch_quit_signals();     // again, over whatever the drivers installed since

    play_intro();

    clear_screen();
    set_palette((RGB *)GameData[DATA_GAME_PALETTE].dat);
}

static const char main_menu_items[] =
    "Resume Last Game\0New Game\0Options\0Credits\0High Score\0Cave Editor\0Quit";

void main_menu_loop()
{
    for (;;) {
        play_music(MUSIC_TITLE);
        clear_keybuf();
        int choice = run_menu(draw_title_backdrop, (FONT *)GameData[DATA_TITLE_FONT].dat, "VORLAKE", 7,
                              (FONT *)GameData[DATA_ITEM_FONT].dat, main_menu_items);
        switch (choice) {
        case 0: run_game(can_resume ? RESUME_GAME : NEW_GAME); break;
        case 1: run_game(NEW_GAME); break;
        case 2: options_screen(draw_title_backdrop); break;
        case 3: show_credits(credits_table, draw_title_backdrop); break;
        case 4: show_high_scores(HUB_FROM_MENU); break;
        case 5: run_cave_editor(); break;
        default: quit_program(draw_title_backdrop); break;
        }
    }
}
