// PCX files: header, runs, palettes, the three-plane layout, an independent reader (ImageMagick), and the
// choice of screenshot names.
#include "render/screenshot.h"
#include "render/scene_fixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// Each test works in its own empty directory.
class PcxTest : public SceneTest {
protected:
    // TearDown goes back to `previous`. The process id in `dir` keeps two test programs running at
    // once out of each other's files.
    fs::path previous, dir;
    PALETTE palette;

    void SetUp() override
    {
        SceneTest::SetUp();
        previous = fs::current_path();
        dir = fs::temp_directory_path() / ("vorlake_pcx_" + std::to_string(getpid()));
        // Tests of one run share the process id and so the path, and a run that was cut short may
        // have left files there.
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
        // Components run from 0 to 63. Green falls as red rises and blue steps once in four
        // colours, so colour 255 is (63, 0, 63).
        for (int c = 0; c < PAL_SIZE; c++)
            palette[c] = RGB{(unsigned char)(c % 64), (unsigned char)(63 - c % 64), (unsigned char)(c / 4), 0};
        // The loop made colour 3 (3, 60, 0). Three clearly unlike values show up a swapped
        // channel, and also which of the two palette scalings was used.
        palette[3] = RGB{63, 0, 32, 0};
    }
    void TearDown() override
    {
        // Leave the directory before removing it: the next SetUp asks for the current directory,
        // which fails once that directory is gone.
        fs::current_path(previous);
        fs::remove_all(dir);
        SceneTest::TearDown();
    }

    // A file that cannot be opened gives an empty vector, not an error.
    static Bytes read_file(const char *name)
    {
        std::ifstream in(name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Low byte first: 639 is stored as 0x7F, 0x02. The shift binds tighter than the or, so no
    // brackets are needed.
    static int word(const Bytes &b, int offset) { return b[offset] | b[offset + 1] << 8; }

    // The encoded picture data: everything between the header and the trailing palette (if any).
    Bytes pixel_data(BITMAP *bitmap)
    {
        write_pcx("t.pcx", bitmap, palette);
        Bytes file = read_file("t.pcx");
        // The trailing palette is a marker byte and 256 x 3 components, 769 bytes. Only 8-bit
        // pictures have it; deeper ones end with their last run.
        const size_t end = bitmap_color_depth(bitmap) == 8 ? file.size() - 769 : file.size();
        return Bytes(file.begin() + 128, file.begin() + end);
    }

    static BITMAP *row_of(std::initializer_list<int> values)
    {
        BITMAP *bitmap = create_bitmap(values.size(), 1);
        int x = 0;
        for (int v : values)
            putpixel(bitmap, x++, 0, v);
        return bitmap;
    }

    // Collects standard output only. If the pipe cannot be opened, or the shell does not find the
    // program, the result is empty and the caller's comparison fails.
    static std::string run(const std::string &command)
    {
        std::string out;
        if (FILE *pipe = popen(command.c_str(), "r")) {
            char buf[256];
            while (fgets(buf, sizeof buf, pipe))
                out += buf;
            pclose(pipe);
        }
        return out;
    }
};

TEST_F(PcxTest, FullScreenOfOneColourHasTheHeaderRowRunsAndTrailingPalette)
{
    BITMAP *bitmap = create_bitmap(640, 480);
    clear_to_color(bitmap, 5);
    EXPECT_EQ(write_pcx("full.pcx", bitmap, palette), 0);
    destroy_bitmap(bitmap);
    const Bytes b = read_file("full.pcx");

    const int row_bytes = 10 * 2 + 2;   // ten runs of 63, then one of 10
    // 480 rows of 22 bytes make 10560, so the file has 11457. The checks below index without
    // bounds, so a wrong size has to end the test here.
    ASSERT_EQ(b.size(), 128u + 480 * row_bytes + 769);
    EXPECT_EQ(b[0], 10);
    EXPECT_EQ(b[1], 5);
    EXPECT_EQ(b[2], 1);
    EXPECT_EQ(b[3], 8);
    EXPECT_EQ(word(b, 4), 0);
    EXPECT_EQ(word(b, 6), 0);
    // The window's last column and row are inclusive, hence one less than the width and height.
    EXPECT_EQ(word(b, 8), 639);
    EXPECT_EQ(word(b, 10), 479);
    // These two words are 320 and 200 even for a 640 x 480 picture; the real size stands in words
    // 70 and 72.
    EXPECT_EQ(word(b, 12), 320);
    EXPECT_EQ(word(b, 14), 200);
    EXPECT_EQ(b[64], 0);
    EXPECT_EQ(b[65], 1) << "one plane";
    // Bytes per row of one plane, not of all planes: the 40-pixel picture with three planes
    // further down has 40 here.
    EXPECT_EQ(word(b, 66), 640);
    EXPECT_EQ(word(b, 68), 1);
    EXPECT_EQ(word(b, 70), 640);
    EXPECT_EQ(word(b, 72), 480);
    for (int i = 74; i < 128; i++)
        ASSERT_EQ(b[i], 0) << "filler byte " << i;

    // Header colour 3 scaled by 255 / 63, trailing colour 3 by 4.
    EXPECT_EQ(b[16 + 9], 255);
    EXPECT_EQ(b[16 + 10], 0);
    // In whole numbers this is 129, while the trailing palette holds 32 * 4 = 128 for the same
    // component. Likewise a full 63 becomes 255 here and 252 there.
    EXPECT_EQ(b[16 + 11], 32 * 255 / 63);
    // Colour 15 is the last of the header's sixteen. Its green is 48, which scales to 194.
    EXPECT_EQ(b[16 + 3 * 15 + 1], (63 - 15) * 255 / 63);
    const size_t pal = b.size() - 769;
    EXPECT_EQ(b[pal], 0x0C);
    EXPECT_EQ(b[pal + 1 + 9], 252);
    EXPECT_EQ(b[pal + 1 + 11], 128);
    EXPECT_EQ(b[pal + 1 + 3 * 255 + 1], (63 - 255 % 64) * 4);

    for (int row = 0; row < 480; row++) {
        const size_t at = 128 + row * row_bytes;
        for (int r = 0; r < 10; r++) {
            // A count byte is 0xC0 plus the run length, so 0xFF means 63, the longest run, and
            // 0xCA below means 10.
            ASSERT_EQ(b[at + 2 * r], 0xFF) << "row " << row;
            ASSERT_EQ(b[at + 2 * r + 1], 5) << "row " << row;
        }
        ASSERT_EQ(b[at + 20], 0xCA) << "row " << row;
        ASSERT_EQ(b[at + 21], 5) << "row " << row;
    }
}

TEST_F(PcxTest, RunsFlagHighSinglesSplitAt63AndStopAtRowEnds)
{
    // A reader takes a byte of 0xC0 or more for a count, so such a value needs a count even when
    // it stands alone, while 0xBF goes out as it is. That is why the 64th pixel costs one byte
    // after 63 fives but two after 63 times 0xC5.
    struct Case { std::vector<int> row; Bytes encoded; };
    std::vector<int> sixty_four_fives(64, 5), sixty_four_high(64, 0xC5);
    const Case cases[] = {
        {{0xC0}, {0xC1, 0xC0}},                                   // a lone high byte needs a count
        {{0xBF}, {0xBF}},
        {{0xFF, 0x10, 0x10}, {0xC1, 0xFF, 0xC2, 0x10}},
        {{1, 2, 2, 3}, {0x01, 0xC2, 0x02, 0x03}},
        {sixty_four_fives, {0xFF, 0x05, 0x05}},
        {sixty_four_high, {0xFF, 0xC5, 0xC1, 0xC5}},
    };
    for (const Case &c : cases) {
        BITMAP *bitmap = create_bitmap(c.row.size(), 1);
        for (size_t x = 0; x < c.row.size(); x++)
            putpixel(bitmap, x, 0, c.row[x]);
        // Rows of one and three pixels are among the cases, so this also pins that an odd width
        // gets no padding byte.
        EXPECT_EQ(pixel_data(bitmap), c.encoded) << "row starting " << c.row[0] << ", " << c.row.size() << " long";
        destroy_bitmap(bitmap);
    }

    // Four equal pixels would be the single run 0xC4, 7 if runs went on into the next row.
    BITMAP *square = create_bitmap(2, 2);
    clear_to_color(square, 7);
    EXPECT_EQ(pixel_data(square), (Bytes{0xC2, 7, 0xC2, 7})) << "no run across rows";
    destroy_bitmap(square);
}

TEST_F(PcxTest, DeeperBitmapsGetThreePlanesWithRunsAcrossPlanesButNotRows)
{
    // Each row is encoded as 40 red, 40 green and 40 blue bytes. In the second row the 39 green
    // and 40 blue bytes of 200 join into 79, cut as 63 + 16.
    BITMAP *bitmap = create_bitmap_ex(32, 40, 2);
    clear_to_color(bitmap, makecol_depth(32, 200, 200, 200));
    putpixel(bitmap, 0, 1, makecol_depth(32, 10, 20, 200));
    const Bytes data = pixel_data(bitmap);
    const Bytes expected = {
        0xFF, 200, 0xF9, 200,                       // 120 equal bytes: 63 + 57, across both plane joins
        10, 0xE7, 200, 20, 0xFF, 200, 0xD0, 200,    // red 10 + 39 x 200, green 20 + 39 x 200, blue 40 x 200
    };
    EXPECT_EQ(data, expected);
    write_pcx("deep.pcx", bitmap, palette);
    const Bytes b = read_file("deep.pcx");
    EXPECT_EQ(b[65], 3);
    EXPECT_EQ(word(b, 66), 40);
    EXPECT_EQ(b.size(), 128 + expected.size()) << "no trailing palette";
    destroy_bitmap(bitmap);

    // 15-bit components are widened by the library's tables; equal colours still make one run.
    BITMAP *high = create_bitmap_ex(15, 3, 1);
    clear_to_color(high, makecol_depth(15, 255, 255, 255));
    // Three pixels in three planes are nine equal bytes, and 0xC9 is 0xC0 + 9.
    EXPECT_EQ(pixel_data(high), (Bytes{0xC9, 255}));
    destroy_bitmap(high);
}

// The plain way: a row's bytes (planes one after another) gathered with getpixel, then cut greedily into runs.
static Bytes reference_pixel_data(BITMAP *bitmap)
{
    const int depth = bitmap_color_depth(bitmap);
    // Indexed by plane, so this order is the order of the planes in the file: red, green, blue.
    int (*const components[3])(int, int) = {getr_depth, getg_depth, getb_depth};
    Bytes out;
    for (int y = 0; y < bitmap->h; y++) {
        // Gathering all planes before cutting lets a run cross a plane join; starting afresh for
        // each y keeps it inside its row.
        std::vector<int> row;
        for (int plane = 0; plane < (depth == 8 ? 1 : 3); plane++)
            for (int x = 0; x < bitmap->w; x++)
                row.push_back(depth == 8 ? getpixel(bitmap, x, y) : components[plane](depth, getpixel(bitmap, x, y)));
        // `length` is at least 1, so the loop always moves on, and the bound is tested before the
        // element is read. A stretch of 150 equal bytes comes out as 63, 63 and 24.
        for (size_t i = 0; i < row.size();) {
            size_t length = 1;
            while (i + length < row.size() && row[i + length] == row[i] && length < 63)
                length++;
            if (length > 1 || row[i] >= 0xC0)
                out.push_back(0xC0 + length);
            out.push_back(row[i]);
            i += length;
        }
    }
    return out;
}

TEST_F(PcxTest, EveryWidthAndDepthEncodesAsThePlainGetpixelWay)
{
    // Runs of 1 to 150 equal pixels, many of them 0xC0 or above, starting at a different place on each row.
    auto paint = [](BITMAP *bitmap) {
        const int depth = bitmap_color_depth(bitmap);
        // Row 0 starts with 1 pixel of 0, then 30 of 37; row 1 starts at k = 7 with 54 of 3.
        // Neighbouring stretches differ, because adding 37 modulo 256 changes the value.
        for (int y = 0; y < bitmap->h; y++)
            for (int x = 0, k = 7 * y; x < bitmap->w; k++)
                for (int n = 1 + k * 29 % 150; n > 0 && x < bitmap->w; n--, x++) {
                    const int v = k * 37 % 256;
                    putpixel(bitmap, x, y, depth == 8 ? v : makecol_depth(depth, v, v ^ 0x5A, 255 - v));
                }
    };
    struct Case { int depth, w, h; };
    const Case cases[] = {
        {8, 2501, 5},   // wider than one chunk of the row
        {8, 641, 9},
        {8, 1, 3},
        {32, 2049, 3},
        {24, 333, 4},
        {16, 64, 2},
    };
    for (const Case &c : cases) {
        BITMAP *bitmap = create_bitmap_ex(c.depth, c.w, c.h);
        paint(bitmap);
        EXPECT_EQ(pixel_data(bitmap), reference_pixel_data(bitmap)) << c.depth << "-bit, " << c.w << " x " << c.h;
        destroy_bitmap(bitmap);
    }

    // A sub-bitmap's rows start inside its parent's.
    BITMAP *parent = create_bitmap(700, 6);
    paint(parent);
    // Columns 33 to 633 of rows 1 to 4. The parent's pixels go on at both sides, so an encoder
    // that used the parent's width or row start would give other bytes.
    BITMAP *window = create_sub_bitmap(parent, 33, 1, 601, 4);
    EXPECT_EQ(pixel_data(window), reference_pixel_data(window)) << "sub-bitmap";
    // The sub-bitmap shares its parent's memory, so it goes first.
    destroy_bitmap(window);
    destroy_bitmap(parent);
}

TEST_F(PcxTest, ImageMagickReadsBothKindsBack)
{
    BITMAP *bitmap = create_bitmap(640, 480);
    clear_to_color(bitmap, 24);
    rectfill(bitmap, 0, 456, 639, 479, 3);
    // A lone pixel of 200, which is above 0xC0, makes the outside reader decode a counted single
    // too.
    putpixel(bitmap, 17, 9, 200);
    // Both colours lie past the header's sixteen, so the reader can only get them from the
    // trailing palette, times 4: (40, 80, 120) and (252, 252, 0).
    palette[24] = RGB{10, 20, 30, 0};
    palette[200] = RGB{63, 63, 0, 0};
    write_pcx("eight.pcx", bitmap, palette);
    destroy_bitmap(bitmap);

    EXPECT_EQ(run("identify -format '%m %w %h' eight.pcx"), "PCX 640 480");
    const std::string probe = " -format '%[pixel:p{630,300}] %[pixel:p{5,470}] %[pixel:p{17,9}]' info:";
    EXPECT_EQ(run("convert eight.pcx" + probe), "srgb(40,80,120) srgb(252,0,128) srgb(252,252,0)");

    BITMAP *deep = create_bitmap_ex(24, 640, 480);
    clear_to_color(deep, makecol_depth(24, 1, 2, 3));
    // The same three probe points now hit this strip at the right, the background and the single
    // pixel.
    rectfill(deep, 600, 0, 639, 479, makecol_depth(24, 250, 128, 7));
    putpixel(deep, 17, 9, makecol_depth(24, 0, 255, 0));
    write_pcx("deep.pcx", deep, palette);
    destroy_bitmap(deep);
    EXPECT_EQ(run("identify -format '%m %w %h' deep.pcx"), "PCX 640 480");
    EXPECT_EQ(run("convert deep.pcx" + probe), "srgb(250,128,7) srgb(1,2,3) srgb(0,255,0)");
}

TEST_F(PcxTest, ScreenshotsTakeTheFirstFreeNumber)
{
    clear_to_color(back_buffer, 9);
    save_screenshot("VORL");
    EXPECT_TRUE(fs::exists("VORL0000.pcx"));
    EXPECT_EQ(read_file("VORL0000.pcx").size(), 128u + 480 * 22 + 769) << "the whole back_buffer";

    // The temporary stream is closed at the end of the statement, so the one-byte file is complete
    // before the next screenshot looks for a number.
    std::ofstream("VORL0002.pcx") << "x";
    save_screenshot("VORL");
    EXPECT_TRUE(fs::exists("VORL0001.pcx")) << "the gap is filled first";
    save_screenshot("VORL");
    EXPECT_TRUE(fs::exists("VORL0003.pcx"));
    EXPECT_EQ(read_file("VORL0002.pcx").size(), 1u) << "an existing file is never overwritten";

    // A directory is not a file: its name is chosen, the open fails, and nothing else happens.
    fs::remove("VORL0000.pcx");
    fs::create_directory("VORL0000.pcx");
    save_screenshot("VORL");
    EXPECT_TRUE(fs::is_directory("VORL0000.pcx"));
    EXPECT_FALSE(fs::exists("VORL0004.pcx"));

    // A prefix that leaves no room for the number writes nothing.
    const std::string long_prefix(90, 'V');
    save_screenshot(long_prefix.c_str());
    // The directory VORL0000.pcx and the files 1 to 3. The count also shows that the failed saves
    // left no part file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 4);

    EXPECT_NE(write_pcx("no/such/dir.pcx", back_buffer, nullptr), 0);
    EXPECT_FALSE(fs::exists("no/such/dir.pcx"));
    // A device that is always full takes no byte: the failure is reported, not a success.
    EXPECT_NE(write_pcx("/dev/full", back_buffer, nullptr), 0);
    // The same bitmap and null palette succeed here, so the two failures above come from the
    // destination alone.
    EXPECT_EQ(write_pcx("written.pcx", back_buffer, nullptr), 0);
}

// The picture is written under its own part name afresh: a link there is not followed, a pipe not waited on.
TEST_F(PcxTest, AScreenshotReplacesWhateverLiesUnderItsPartName)
{
    clear_to_color(back_buffer, 9);
    std::ofstream("target") << "the player's own";
    // The link's target is relative to the link's own directory. Writing through the link would
    // change the size of `target` from 16.
    fs::create_symlink("target", "VORL0000.pcx.part");
    save_screenshot("VORL");
    EXPECT_EQ(read_file("target").size(), 16u) << "the file the link pointed to is untouched";
    EXPECT_EQ(read_file("VORL0000.pcx").size(), 128u + 480 * 22 + 769);
    // Opening a pipe for writing waits until someone reads it, so using this one would hang the
    // test. Number 1 is next because VORL0000.pcx now exists.
    ASSERT_EQ(mkfifo("VORL0001.pcx.part", 0644), 0);
    save_screenshot("VORL");
    EXPECT_TRUE(fs::is_regular_file("VORL0001.pcx"));
    EXPECT_FALSE(fs::exists("VORL0000.pcx.part") || fs::exists("VORL0001.pcx.part"));
}

TEST_F(PcxTest, NullPaletteMeansTheCurrentOne)
{
    PALETTE saved;
    get_palette(saved);
    set_palette(palette);
    BITMAP *bitmap = create_bitmap(4, 4);
    clear_bitmap(bitmap);
    write_pcx("current.pcx", bitmap, nullptr);
    // Put back before the checks, so later tests find the library's palette as it was.
    set_palette(saved);
    const Bytes b = read_file("current.pcx");
    // Taking off 768 instead of 769 skips the marker byte, so colour 3 starts at `pal + 9`.
    const size_t pal = b.size() - 768;
    EXPECT_EQ(b[pal + 9], 252);
    EXPECT_EQ(b[pal + 11], 128);
    destroy_bitmap(bitmap);
}
