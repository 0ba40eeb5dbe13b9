// No game frame allocates memory: many frames of every state, with emission, under a counting allocator;
// nor do the frames the options, key and credits screens redraw while they wait for a key.
#include "render/allocation_counter.h"
#include "render/scene_fixture.h"
#include "ui/credits.h"
#include "ui/keys.h"
#include "ui/options.h"
#include "ui/screen_fixture.h"

#include <cstdlib>
#include <functional>
#include <vector>

volatile bool counting_allocations = false;
volatile int allocations = 0;
volatile int releases = 0;

#if defined(__SANITIZE_ADDRESS__)
#define ALLOCATOR_HAS_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ALLOCATOR_HAS_HOOKS 1
#endif
#endif

#ifdef ALLOCATOR_HAS_HOOKS
// Under AddressSanitizer the malloc family is the sanitizer's own: it tells hooks of every block instead.
// Its realloc always moves the block, which the counts below treat the same way.
#include <sanitizer/allocator_interface.h>

static void count_allocation(const volatile void *block, size_t)
{
    if (counting_allocations && block)
        allocations = allocations + 1;
}

static void count_release(const volatile void *block)
{
    if (counting_allocations && block)
        releases = releases + 1;
}

[[maybe_unused]] static const int hooks_installed = __sanitizer_install_malloc_and_free_hooks(count_allocation, count_release);
#else
// The program's malloc family, counted while a test asks and otherwise passed straight to the C library.
extern "C" void *__libc_malloc(size_t size);
extern "C" void *__libc_calloc(size_t count, size_t size);
extern "C" void *__libc_realloc(void *block, size_t size);
extern "C" void __libc_free(void *block);

extern "C" void *malloc(size_t size)
{
    void *block = __libc_malloc(size);
    if (counting_allocations && block)
        allocations = allocations + 1;
    return block;
}

extern "C" void *calloc(size_t count, size_t size)
{
    void *block = __libc_calloc(count, size);
    if (counting_allocations && block)
        allocations = allocations + 1;
    return block;
}

// A resized block counts as one taken and one given back; realloc to size 0 only gives one back.
extern "C" void *realloc(void *block, size_t size)
{
    void *moved = __libc_realloc(block, size);
    if (counting_allocations) {
        if (moved)
            allocations = allocations + 1;
        if (block)
            releases = releases + 1;
    }
    return moved;
}

extern "C" void free(void *block)
{
    if (counting_allocations && block)
        releases = releases + 1;
    __libc_free(block);
}
#endif

using FrameAllocationTest = SceneTest;

TEST_F(FrameAllocationTest, TheCounterSeesAllocationsAndReleases)
{
    counting_allocations = true;
    allocations = 0;
    releases = 0;
    BITMAP *bitmap = create_bitmap(4, 4);
    const int taken = allocations, given_back_early = releases;
    destroy_bitmap(bitmap);
    counting_allocations = false;
    EXPECT_GT(taken, 0);
    EXPECT_EQ(given_back_early, 0);
    EXPECT_EQ(releases, taken) << "a bitmap gives back every block it took";
}

TEST_F(FrameAllocationTest, FramesOfEveryStateAllocateNothing)
{
    make_tile(1, 100);
    for (int col = 0; col < 128; col++)
        active_level->walking->rows[10][col] = 1;
    ship_x = 1000;
    ship_y = 250;
    difficulty = MASOCHIST;
    for (int i = 0; i < DEBRIS_COUNT; i++)
        debris[i] = DebrisPiece{1000, 250, (float)(i * 32), 0, 3};
    draw_title_picture(back_buffer);   // its quick form is made once, at the first drawing
    draw_scene();                      // the HUD's glyphs and the kept sky and rock, at the first flying frame
    ship_state = destroyed;            // the wreck's two lines: made when the crash's cause changes
    draw_scene();
    ship_state = level_complete;       // so are the sprites of the level-complete screen's lines
    draw_scene();

    counting_allocations = true;
    allocations = 0;
    for (int frame = 0; frame < 400; frame++) {
        ship_state = frame < 100 ? flying : frame < 200 ? destroyed : frame < 300 ? level_complete : flying;
        // Then the screens of an empty cave: the end of the campaign and a missing level file.
        level_file_state = frame < 300 ? LEVEL_READ : frame < 350 ? LEVEL_PAST_LAST : LEVEL_MISSING;
        if (frame < 100) {
            frame_delta = 1;
            emit_particles(ship_particles, 5, (int)ship_x + 16, (int)ship_y + 27, 64);
            ship_x += 1.5f;
        }
        clear_bitmap(back_buffer);
        next_frame_takes(16);
        draw_scene();
    }
    counting_allocations = false;
    level_file_state = LEVEL_READ;
    EXPECT_EQ(allocations, 0);
}

// The screens' own needs: both fonts the library's, a plain selection marker, a clock the test moves.
class ScreenFrameAllocationTest : public MenuScreenTest {
protected:
    int saved_tick_count = 0;

    void SetUp() override
    {
        MenuScreenTest::SetUp();
        saved_tick_count = tick_count;
        frame_delta = 1;
    }

    void TearDown() override
    {
        counting_allocations = false;
        tick_count = saved_tick_count;
        MenuScreenTest::TearDown();
    }
};

TEST_F(ScreenFrameAllocationTest, WaitingScreensRedrawWithoutAllocating)
{
    KeyBindings bindings = {KEY_Q, KEY_A, KEY_Z, KEY_LEFT, KEY_RIGHT, KEY_W};
    struct Screen { const char *name; std::function<void()> open; std::vector<int> leaving_keys; };
    const Screen screens[] = {
        {"options", [] { options_screen(scripted_backdrop); }, {KEY_ESC}},
        {"key customization", [&] { customize_keys(&bindings, scripted_backdrop); },
         {KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_Y}},
        {"credits", [] { show_credits(credits_table, scripted_backdrop); }, {KEY_SPACE}},
    };
    for (const Screen &screen_under_test : screens) {
        frames_drawn = 0;
        size_t next_key = 0;
        // Frames 1 to 20 are counted; then one key a frame leads out (the credits' first second is over).
        frame_script = [&](int frame) {
            tick_count = tick_count + 100;
            if (frame == 1) {
                allocations = 0;
                counting_allocations = true;
            } else if (frame == 21) {
                counting_allocations = false;
            }
            if (frame >= 21 && next_key < screen_under_test.leaving_keys.size())
                feed_key(screen_under_test.leaving_keys[next_key++]);
        };
        screen_under_test.open();
        EXPECT_GE(frames_drawn, 22) << screen_under_test.name;
        EXPECT_EQ(allocations, 0) << screen_under_test.name;
    }
}
