// Unit tests run on memory bitmaps with no display: Allegro without a system driver, 8-bit colour.
#include <allegro.h>
#include <gtest/gtest.h>
#include <cerrno>

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(8);
    return RUN_ALL_TESTS();
}
