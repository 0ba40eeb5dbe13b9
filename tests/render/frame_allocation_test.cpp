// No game frame allocates memory: many frames of every state, with emission, under a counting allocator.
#include "render/scene_fixture.h"

#include <cstdlib>

// The program's malloc family, counted while a frame runs and otherwise passed straight to the C library.
extern "C" void *__libc_malloc(size_t size);
extern "C" void *__libc_calloc(size_t count, size_t size);
extern "C" void *__libc_realloc(void *block, size_t size);

static volatile bool counting_allocations = false;
static volatile int allocations = 0;

extern "C" void *malloc(size_t size)
{
    if (counting_allocations)
        allocations = allocations + 1;
    return __libc_malloc(size);
}

extern "C" void *calloc(size_t count, size_t size)
{
    if (counting_allocations)
        allocations = allocations + 1;
    return __libc_calloc(count, size);
}

extern "C" void *realloc(void *block, size_t size)
{
    if (counting_allocations)
        allocations = allocations + 1;
    return __libc_realloc(block, size);
}

using FrameAllocationTest = SceneTest;

TEST_F(FrameAllocationTest, TheCounterSeesAllocations)
{
    counting_allocations = true;
    allocations = 0;
    BITMAP *bitmap = create_bitmap(4, 4);
    counting_allocations = false;
    destroy_bitmap(bitmap);
    EXPECT_GT(allocations, 0);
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

    counting_allocations = true;
    allocations = 0;
    for (int frame = 0; frame < 300; frame++) {
        ship_state = frame < 100 ? flying : frame < 200 ? destroyed : level_complete;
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
    EXPECT_EQ(allocations, 0);
}
