// vorlake_bench.cpp -- what a frame costs: the floor (clear and blit), the same scene drawn with the plain
// calls, the game's own frames on level 1 (flying, wrecked, at "Wimp", level complete), the collision
// mask, the main menu. Memory bitmaps stand in for the screen, as in the unit tests.
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <unistd.h>

#include "fx/particles.h"
#include "fx/stars.h"
#include "game/flight.h"
#include "game/flow.h"
#include "game/masks.h"
#include "game/motion.h"
#include "game/replay.h"
#include "level/level.h"
#include "render/hud.h"
#include "render/scene.h"
#include "shell/clock.h"
#include "shell/datafile.h"
#include "shell/display.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "ui/menu.h"
#include "ui/title.h"

static KeyBindings bench_bindings = {KEY_Q, KEY_A, KEY_Z, KEY_LEFT, KEY_RIGHT, KEY_W};

// Level 1 (or another) with the ship hovering high over the start pad, medium thrust held: exhaust, HUD,
// stars.
static void fly_over_the_start(int chosen_difficulty, int level = 1)
{
    difficulty = chosen_difficulty;
    current_level = level;
    start_level();
    restart_game_loop();
    for (int k = 0; k < KEY_MAX; k++)
        key[k] = 0;
    key[key_bindings->med_accel] = 1;
    ship_y = start_y - 100.0f;
    landed = 0;
}

static void hold_the_hover()
{
    ship_x = (float)start_x;
    ship_y = start_y - 100.0f;
    ship_vx = ship_vy = 0;
    fuel = 100;
    heat = 0;
}

// One game frame as the loop runs it: a 10 ms step, the scene, the blit.
static void game_frame()
{
    tick_count = tick_count + STEP_MS;
    run_game_frame();
}

static void BM_Floor(benchmark::State &state)
{
    for (auto _ : state) {
        clear_bitmap(back_buffer);
        blit(back_buffer, screen, 0, 0, 0, 0, back_buffer->w, back_buffer->h);
    }
}
BENCHMARK(BM_Floor);

static void fill_frame_pattern(BITMAP *bitmap)
{
    for (int y = 0; y < bitmap->h; y++)
        for (int x = 0; x < bitmap->w; x++)
            bitmap->line[y][x] = (unsigned char)(x * 7 + y * 13);
}

// The flying frame's picture with the plain calls: stars and exhaust through circlefill, every tile
// through draw_sprite, the ship area's mask read pixel by pixel.
static void draw_plain_layer(const Layer *layer)
{
    for (int row = 0; row < LEVEL_SIZE; row++)
        for (int col = 0; col < LEVEL_SIZE; col++) {
            const int tile = layer->rows[row][col];
            const int x = (int)(TILE_SIZE * col - camera_x), y = (int)(TILE_SIZE * row - camera_y);
            if (tile && x > -TILE_SIZE && x < back_buffer->w && y > -TILE_SIZE && y < back_buffer->h)
                draw_sprite(back_buffer, tile_bitmaps[tile], x, y);
        }
}

static void build_plain_mask(BITMAP *bitmap)
{
    CollisionMask *mask = &collision_masks[MASK_AREA];
    *mask = CollisionMask{};
    for (int y = 0; y < 27; y++)
        for (int x = 0; x < 64; x++)
            if (getpixel(bitmap, x, y) > 0)
                mask->bits[y][x / 32] |= 1u << (31 - x % 32);
}

// The exhaust through circlefill, moved and aged as the game moves it (rise 0.015, colours to 255).
static void update_plain_particles(ParticleSource *source)
{
    const float fd = frame_delta, fade = source->fade_rate * fd * 0.0001f;
    for (int i = 0; i < source->columns * source->rows; i++) {
        Particle *p = &source->particles[i];
        if (p->life <= 0)
            continue;
        circlefill(back_buffer, (int)(p->x - camera_x), (int)(p->y - camera_y), (int)p->life,
                   (int)(p->colour < 255 ? p->colour : 255));
        p->vy -= 0.015f * fd;
        p->y += p->vy * fd;
        p->x += p->vx * fd;
        p->life -= fade;
        p->colour += fd;
    }
}

static void BM_BarePrimitivesFrame(benchmark::State &state)
{
    fly_over_the_start(AVERAGE);
    game_frame();
    for (auto _ : state) {
        build_plain_mask(ship_area_bitmap);
        clear_bitmap(back_buffer);
        for (const ParallaxStar &star : parallax_stars)
            circlefill(back_buffer, (int)(star.x - camera_x / star.depth), (int)(star.y - camera_y / star.depth),
                       star.radius, star.colour);
        draw_plain_layer(active_level->walking);
        draw_sprite(back_buffer, (BITMAP *)GameData[DATA_SHIP_LOWER].dat, (int)(ship_x - camera_x + 1),
                    (int)(ship_y - camera_y));
        update_plain_particles(ship_particles);
        draw_sprite(back_buffer, (BITMAP *)GameData[DATA_SHIP_UPPER].dat, (int)(ship_x - camera_x),
                    (int)(ship_y - camera_y + 12));
        draw_hud();
        blit(back_buffer, screen, 0, 0, 0, 0, back_buffer->w, back_buffer->h);
    }
}
BENCHMARK(BM_BarePrimitivesFrame);

static void BM_FlyingFrame(benchmark::State &state)
{
    fly_over_the_start(AVERAGE);
    for (auto _ : state) {
        hold_the_hover();
        game_frame();
    }
    if (ship_state != flying)
        state.SkipWithError("the ship did not stay in flight");
}
BENCHMARK(BM_FlyingFrame);

// A kept run of level 1 in a folder of its own for one benchmark: it hovers near the start pad, two
// steps of medium thrust and three of minimum, so its ghost stays in view. No run for 0 steps.
struct BenchRun {
    char folder[64] = "/tmp/vorlake-bench-runs-XXXXXX";
    char path[256] = "";
    const char *folder_before = run_folder;

    bool keep(int steps)
    {
        if (!mkdtemp(folder))
            return false;
        run_folder = folder;
        static unsigned char hover[RUN_MAX_STEPS];
        for (int i = 0; i < RUN_MAX_STEPS; i++)
            hover[i] = i % 5 < 2 ? REPLAY_MEDIUM : REPLAY_MIN;
        run_file_path(path, sizeof path, 1);
        return steps == 0 ||
               write_run_file(path, RunHeader{1, level_file_checksum(1), AVERAGE, {FULL_SPEED, 0, 0}}, hover, steps);
    }

    ~BenchRun()
    {
        remove(path);
        rmdir(folder);
        run_folder = folder_before;
    }
};

// The same frame with the ghost of a kept run beside it: /1 drawn, /0 hidden with G.
static void BM_FlyingFrameWithGhost(benchmark::State &state)
{
    BenchRun run;
    if (!run.keep(RUN_MAX_STEPS))
        state.SkipWithError("the run was not kept");
    fly_over_the_start(AVERAGE);
    ghost_shown = state.range(0) ? -1 : 0;
    for (auto _ : state) {
        hold_the_hover();
        game_frame();
    }
    if (ship_state != flying || ghost_ship_count != (state.range(0) ? 1 : 0))
        state.SkipWithError("the ship or its ghost did not stay in flight");
    ghost_shown = -1;
}
BENCHMARK(BM_FlyingFrameWithGhost)->Arg(1)->Arg(0);

// A cave's start with a kept run of that many steps (0: none): the level read and the ghost's whole
// path flown, as when a cave starts or the next one follows.
static void BM_CaveStartWithGhost(benchmark::State &state)
{
    BenchRun run;
    if (!run.keep((int)state.range(0)))
        state.SkipWithError("the run was not kept");
    difficulty = AVERAGE;
    current_level = 1;
    for (auto _ : state)
        start_level();
}
BENCHMARK(BM_CaveStartWithGhost)->Arg(0)->Arg(6000)->Arg(RUN_MAX_STEPS)->Unit(benchmark::kMillisecond);

static void BM_WimpFrame(benchmark::State &state)
{
    fly_over_the_start(WIMP);
    for (auto _ : state) {
        hold_the_hover();
        game_frame();
    }
    if (ship_state != flying)
        state.SkipWithError("the ship did not stay in flight");
}
BENCHMARK(BM_WimpFrame);

// A fresh wreck every second of play, so the figure is the average over a wreck's burning.
static void wreck_frames(benchmark::State &state, int chosen_difficulty)
{
    fly_over_the_start(chosen_difficulty);
    int frames = 0;
    for (auto _ : state) {
        if (frames++ % 100 == 0) {
            state.PauseTiming();
            hold_the_hover();
            ship_state = flying;
            fuel = 100;
            destroy_ship(CAUSE_SELF_DESTRUCTED);
            state.ResumeTiming();
        }
        game_frame();
    }
}

static void BM_WreckedFrame(benchmark::State &state)
{
    wreck_frames(state, AVERAGE);
}
BENCHMARK(BM_WreckedFrame);

// The worst case the game ships: a wreck at "Wimp", where the background layer lies behind it.
static void BM_WimpWreckedFrame(benchmark::State &state)
{
    wreck_frames(state, WIMP);
}
BENCHMARK(BM_WimpWreckedFrame);

static void BM_LevelCompleteFrame(benchmark::State &state)
{
    fly_over_the_start(AVERAGE);
    ship_state = level_complete;
    level_done_at = tick_count;
    for (auto _ : state)
        game_frame();
}
BENCHMARK(BM_LevelCompleteFrame);

static void BM_MaskBuild(benchmark::State &state)
{
    fly_over_the_start(AVERAGE);
    ship_y = (float)start_y;   // on the pad: the ship area holds solid pixels
    update_ship();
    for (auto _ : state)
        build_mask(ship_area_bitmap, MASK_AREA);
}
BENCHMARK(BM_MaskBuild);

static void BM_PlainMaskBuild(benchmark::State &state)
{
    fly_over_the_start(AVERAGE);
    ship_y = (float)start_y;
    update_ship();
    for (auto _ : state)
        build_plain_mask(ship_area_bitmap);
}
BENCHMARK(BM_PlainMaskBuild);

// The main menu stays open for the benchmark's run, one frame per iteration: the keyboard answers "no
// key" to clear_keybuf and to every frame while the run goes on, then holds Enter until it is read. The
// menu's opening and closing fall outside the timed frames; BM_MainMenuOpening times them with one frame.
static benchmark::State *menu_state;
static int quiet_asks, enter_waiting;
static bool menu_open;   // outside run_menu (installing the hooks clears the buffer) no key is down
static int menu_keypressed()
{
    if (!menu_open)
        return 0;
    if (enter_waiting)
        return 1;
    if (quiet_asks > 0) {
        quiet_asks--;
        return 0;
    }
    if (menu_state && menu_state->KeepRunning()) {
        tick_count = tick_count + STEP_MS;
        return 0;
    }
    enter_waiting = 1;
    return 1;
}
static int menu_readkey()
{
    enter_waiting = 0;
    return KEY_ENTER << 8;
}

static int open_main_menu()
{
    menu_open = true;
    const int choice = run_menu(draw_title_backdrop, (FONT *)GameData[DATA_TITLE_FONT].dat, "VORLAKE", 6,
                                (FONT *)GameData[DATA_ITEM_FONT].dat,
                                "Resume Last Game\0New Game\0Options\0Credits\0High Score\0Quit");
    menu_open = false;
    return choice;
}

static void BM_MainMenuFrame(benchmark::State &state)
{
    install_keyboard_hooks(menu_keypressed, menu_readkey);
    menu_state = &state;
    quiet_asks = 1;   // clear_keybuf's question
    enter_waiting = 0;
    open_main_menu();
    menu_state = nullptr;
    install_keyboard_hooks(nullptr, nullptr);
}
BENCHMARK(BM_MainMenuFrame);

static void show_at_scale(int scale, int depth);
static void count_presents(benchmark::State &state, int presented_before, int runs_before);

// The same at the scale of a large desktop: every frame's stars change pixels all over the picture.
static void BM_MainMenuFrameAtScale(benchmark::State &state)
{
    show_at_scale((int)state.range(0), (int)state.range(1));
    install_keyboard_hooks(menu_keypressed, menu_readkey);
    menu_state = &state;
    quiet_asks = 1;
    enter_waiting = 0;
    const int presented = pictures_presented, runs = presented_as_runs;
    open_main_menu();
    count_presents(state, presented, runs);
    menu_state = nullptr;
    install_keyboard_hooks(nullptr, nullptr);
    show_at_scale(0, 8);
}
BENCHMARK(BM_MainMenuFrameAtScale)->Args({2, 8})->Args({1, 32})->Args({2, 32});

static void BM_MainMenuOpening(benchmark::State &state)
{
    install_keyboard_hooks(menu_keypressed, menu_readkey);
    for (auto _ : state) {
        quiet_asks = 2;   // clear_keybuf's question and the first frame's
        enter_waiting = 0;
        tick_count = tick_count + STEP_MS;
        open_main_menu();
    }
    install_keyboard_hooks(nullptr, nullptr);
}
BENCHMARK(BM_MainMenuOpening);

// A memory bitmap of the scaled size stands in for the screen of a mode at `scale`, at `depth` (8, or a
// desktop's 32 bits: the present applies the palette while it widens); 0 puts the 640 x 480 one back.
static BITMAP *bench_screen;
static void show_at_scale(int scale, int depth)
{
    if (scale == 0) {
        destroy_bitmap(screen);
        screen = bench_screen;
        picture_scale = 1;
    } else {
        bench_screen = screen;
        screen = create_bitmap_ex(depth, PICTURE_W * scale, PICTURE_H * scale);
        picture_scale = scale;
    }
    forget_shown_picture();
}

// Updates handed to the screen per frame, beside the time.
static void count_presents(benchmark::State &state, int presented_before, int runs_before)
{
    state.counters["presents"] =
        benchmark::Counter(pictures_presented - presented_before, benchmark::Counter::kAvgIterations);
    state.counters["as runs"] = benchmark::Counter(presented_as_runs - runs_before, benchmark::Counter::kAvgIterations);
}

// The worst case of showing a frame: every pixel differs from the picture on show (two patterns in
// turn), so the whole picture is widened and sent; a blit at 1x.
static void BM_PresentFrame(benchmark::State &state)
{
    show_at_scale((int)state.range(0), (int)state.range(1));
    static BITMAP *patterns[2];
    for (int i = 0; i < 2; i++) {
        patterns[i] = create_bitmap(PICTURE_W, PICTURE_H);
        fill_frame_pattern(patterns[i]);
        if (i)
            draw_sprite_h_flip(patterns[i], patterns[0], 0, 0);
    }
    BITMAP *saved_back_buffer = back_buffer;
    const int presented = pictures_presented, runs = presented_as_runs;
    int frame = 0;
    for (auto _ : state) {
        back_buffer = patterns[frame++ % 2];
        present_frame();
    }
    count_presents(state, presented, runs);
    back_buffer = saved_back_buffer;
    destroy_bitmap(patterns[0]);
    destroy_bitmap(patterns[1]);
    show_at_scale(0, 8);
}
BENCHMARK(BM_PresentFrame)->ArgsProduct({{1, 2, 3, 4}, {8}})->Args({2, 32})->Unit(benchmark::kMicrosecond);

// The flying frame without showing it (the rest of the frame, beside which the present is measured) and
// with it at each scale: the present's cost is the difference.
static void BM_FlyingFrameUnshown(benchmark::State &state)
{
    fly_over_the_start(AVERAGE);
    for (auto _ : state) {
        hold_the_hover();
        tick_count = tick_count + STEP_MS;
        compose_game_frame();
    }
}
BENCHMARK(BM_FlyingFrameUnshown);

static void BM_FlyingFrameAtScale(benchmark::State &state)
{
    show_at_scale((int)state.range(0), (int)state.range(2));
    fly_over_the_start(AVERAGE, state.range(1));
    for (int i = 0; i < 2; i++) {   // the whole scaled picture, sent first, outside the measure
        hold_the_hover();
        game_frame();
    }
    const int presented = pictures_presented, runs = presented_as_runs;
    for (auto _ : state) {
        hold_the_hover();
        game_frame();
    }
    count_presents(state, presented, runs);
    show_at_scale(0, 8);
}
BENCHMARK(BM_FlyingFrameAtScale)->ArgsProduct({{1, 2, 3, 4}, {1}, {8}})->Args({1, 6, 8})->Args({1, 11, 8})
    ->ArgsProduct({{1, 2, 4}, {1}, {32}});

// The present alone, at each scale, timed inside the hover's game loop (the loop composes each frame
// untimed, then the clock runs around present_game_frame): the picture and the kept one are in the cache
// as the game has them. The rest of the frame is BM_FlyingFrameAtScale/1 less BM_FlyingFramePresent/1.
static void BM_FlyingFramePresent(benchmark::State &state)
{
    show_at_scale((int)state.range(0), (int)state.range(2));
    fly_over_the_start(AVERAGE, state.range(1));
    // The first present sends the whole scaled picture, longer on a loaded machine than the minimum time
    // of the whole measure: it comes before the clock runs, or the measure stops after it.
    for (int i = 0; i < 2; i++) {
        hold_the_hover();
        game_frame();
    }
    const int presented = pictures_presented, runs = presented_as_runs;
    for (auto _ : state) {
        hold_the_hover();
        tick_count = tick_count + STEP_MS;
        compose_game_frame();
        const auto start = std::chrono::steady_clock::now();
        present_game_frame();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    count_presents(state, presented, runs);
    state.counters["as runs"] = benchmark::Counter(presented_as_runs - runs, benchmark::Counter::kAvgIterations);
    if (ship_state != flying)
        state.SkipWithError("the ship did not stay in flight");
    show_at_scale(0, 8);
}
// Caves the present was never tuned on (6 and 11, other tilesets and skies) beside
// cave 1's hover, the one it was tuned on.
BENCHMARK(BM_FlyingFramePresent)->ArgsProduct({{1, 2, 3, 4}, {1}, {8}})->ArgsProduct({{1, 2, 4}, {6, 11}, {8}})
    ->ArgsProduct({{1, 2, 4}, {1}, {32}})->UseManualTime();

// The pause menu over a ship resting on the start pad: once the exhaust has died away nothing on the
// screen moves, and a frame presents nothing.
static void BM_PauseMenuFrameAtScale(benchmark::State &state)
{
    show_at_scale((int)state.range(0), 8);
    fly_over_the_start(AVERAGE);
    key[key_bindings->med_accel] = 0;
    ship_y = (float)start_y;
    for (int i = 0; i < 300; i++)   // three seconds: the ship settles and its exhaust dies away
        game_frame();
    install_keyboard_hooks(menu_keypressed, menu_readkey);
    menu_state = &state;
    quiet_asks = 1;
    enter_waiting = 0;
    const int presented = pictures_presented, runs = presented_as_runs;
    menu_open = true;
    run_menu(draw_scene, (FONT *)GameData[DATA_TITLE_FONT].dat, "Vorlake", 8, (FONT *)GameData[DATA_ITEM_FONT].dat,
             "Resume Game\0Get Blowed Up\0New Game\0End Game\0Options\0Credits\0High Score\0Quit");
    menu_open = false;
    count_presents(state, presented, runs);
    menu_state = nullptr;
    install_keyboard_hooks(nullptr, nullptr);
    show_at_scale(0, 8);
}
BENCHMARK(BM_PauseMenuFrameAtScale)->Arg(1)->Arg(2);

int main(int argc, char **argv)
{
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(8);
    if (chdir(GAME_DIR) != 0) {
        std::fprintf(stderr, "no game folder %s\n", GAME_DIR);
        return 1;
    }
    packfile_password(data_file_password());
    GameData = load_datafile("data.dat");
    packfile_password(nullptr);
    if (!GameData) {
        std::fprintf(stderr, "no data.dat in %s\n", GAME_DIR);
        return 1;
    }
    set_palette((RGB *)GameData[DATA_GAME_PALETTE].dat);
    use_settings_text("", 0);
    back_buffer = create_bitmap(640, 480);
    screen = create_bitmap(640, 480);
    ship_area_bitmap = create_bitmap(33, 27);
    ship_particles = new_particle_source(15, 250, 8, 1000);
    transition_stars = create_transition_stars();
    key_bindings = &bench_bindings;
    run_folder = "no-runs-while-measuring";   // a player's kept runs would put a ghost in every frame
    build_mask((BITMAP *)GameData[DATA_SHIP_MASK].dat, MASK_SHIP);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
