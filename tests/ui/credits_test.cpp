// The credits: their sections and layout, the first second's key guard, and the line tables' lifetime.
#include <allegro.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "render/allocation_counter.h"
#include "shell/clock.h"
#include "ui/credits.h"
#include "ui/screen_fixture.h"
#include "ui/title.h"

// The other tests here pick sections by index, so a section added, dropped or moved shifts what
// they look at; this one pins the order.
TEST(CreditsTable, SectionsInOrderWithTheirLineCounts)
{
    struct Expected { const char *heading; int line_count; };
    const Expected sections[] = {
        {"Engine Programming", 1},
        {"Editor Programming", 1},
        {"2-Dimentional Art", 1},
        {"3-Dimentional Art", 1},
        {"Level Design", 1},
        {"Special Thanks", 8},
        {"And a shout to all my homies on campus", 69},
        {"Also....", 3},
        {"College professors who I ignored and chose to program instead", 5},
        {"Can't forget last semester's professors", 5},
        {"And a SUPER special thanks to my favorite professor of all...", 4},
        {"Also...", 3},
        {"Other people, who without their work this game would not exist:", 19},
        {"", 30},
        {"Vorlake BETA VERSION", 2},
        {"", 90},
        {"Hmmm.....", 31},
        {"Oh yeah...", 31},
        {"You're not leaving, eh?", 456},
        {"Tip:", 1},
    };
    int i = 0;
    for (const Expected &expected : sections) {
        // Stops at an end record that comes too early, before the comparisons below use its null
        // heading.
        ASSERT_NE(credits_table[i].heading, nullptr) << "section " << i;
        EXPECT_STREQ(credits_table[i].heading, expected.heading) << "section " << i;
        EXPECT_EQ(credits_table[i].line_count, expected.line_count) << "section " << i;
        i++;
    }
    EXPECT_EQ(credits_table[i].heading, nullptr);   // the end record
}

// The cases fit 30 pixels for each section plus 10 for each line. Section 0 has one line, so
// section 1 starts at 40; the 14 sections before section 14 hold 151 lines, giving 14 x 30 + 151 x
// 10 = 1930. Index 20 is the end record, whose offset equals the total height.
TEST(CreditsTable, HeadingOffsetsAndTotalHeight)
{
    struct Case { int section, offset; };
    const Case cases[] = {{0, 0}, {1, 40}, {14, 1930}, {16, 2910}, {18, 3590}, {19, 8180}, {20, 8220}};
    for (const Case &c : cases)
        EXPECT_EQ(credits_offset(credits_table, c.section), c.offset) << "section " << c.section;
    EXPECT_EQ(credits_height(credits_table), 8220);
}

TEST(CreditsTable, LinesUnpackedFromThePackedTexts)
{
    // The lines can be read from here until release_credit_lines below; outside that span the
    // table's lines pointers are null.
    build_credit_lines(credits_table);
    const CreditSection *s = credits_table;

    for (int i = 1; i <= 4; i++)   // one name for every job
        EXPECT_STREQ(s[i].lines[0], s[0].lines[0]);
    EXPECT_STRNE(s[0].lines[0], "");
    for (int section : {5, 6, 7, 8, 9, 10, 11})
        for (int i = 0; i < s[section].line_count; i++)
            EXPECT_STRNE(s[section].lines[i], "") << "section " << section << " line " << i;

    // Section 12's 19 lines are 16 filled ones, a blank, the closing remark and another blank.
    for (int i = 0; i < 16; i++)
        EXPECT_STRNE(s[12].lines[i], "") << i;
    EXPECT_STREQ(s[12].lines[16], "");
    EXPECT_STREQ(s[12].lines[17], "..and other people, too...");
    EXPECT_STREQ(s[12].lines[18], "");

    EXPECT_STREQ(s[14].lines[0], MAKER_LINE);
    // The date has the form of the compiler's __DATE__, which pads a one-digit day with a space,
    // hence the space among the day's first characters. The platform name is a string literal
    // joined to the pattern.
    EXPECT_TRUE(std::regex_match(s[14].lines[1],
                                 std::regex("Built on [A-Z][a-z]{2} [ 123][0-9] [0-9]{4} at "
                                            "[0-2][0-9]:[0-5][0-9]:[0-5][0-9] using " ALLEGRO_PLATFORM_STR)))
        << s[14].lines[1];

    EXPECT_STREQ(s[16].lines[0], "The credits are still going");
    EXPECT_STREQ(s[17].lines[0], "...press any key to return to the menu.");
    for (int section : {13, 15, 16, 17})
        for (int i = section >= 16 ? 1 : 0; i < s[section].line_count; i++)
            EXPECT_STREQ(s[section].lines[i], "") << "section " << section << " line " << i;

    // The patient viewer's section: six lines of text among 456.
    for (int i = 0; i < 456; i++) {
        const char *line = s[18].lines[i];
        switch (i) {
        case 60: EXPECT_STREQ(line, "There isn't any fun special message here,"); break;
        case 61: EXPECT_STREQ(line, "you're wasting your time."); break;
        case 92: EXPECT_STREQ(line, "Someone here has too much time"); break;
        case 93: EXPECT_STREQ(line, "on their hands and it isn't me..."); break;
        // These two lines are checked for having text, not for its wording.
        case 274: case 425: EXPECT_STRNE(line, "") << i; break;
        default: EXPECT_STREQ(line, "") << i;
        }
    }
    EXPECT_STREQ(s[19].lines[0], "You's Nuts");

    release_credit_lines(credits_table);
    for (const CreditSection *section = credits_table; section->heading; section++)
        EXPECT_EQ(section->lines, nullptr);
}

// Each test starts with the clock at 5000 and moves it by hand from the frame script. As the start
// is not 0, a first second counted from tick 0 instead of from the opening would already be over,
// and the key guard test would fail.
class Credits : public ScreenTest {
protected:
    int saved_tick_count = 0;

    void SetUp() override
    {
        ScreenTest::SetUp();
        saved_tick_count = tick_count;
        tick_count = 5000;
        frame_delta = 1;
    }

    void TearDown() override
    {
        tick_count = saved_tick_count;
        frame_delta = 1;
        ScreenTest::TearDown();
    }
};

TEST_F(Credits, AKeyInTheFirstSecondWaitsUntilTheSecondIsOver)
{
    // Frames 0 to 9 take the clock from 5000 to 6000. The key arrives in frame 2, well inside the
    // guarded second, so without the guard the screen would close after about three frames.
    frame_script = [](int frame) {
        if (frame == 2)
            feed_key(KEY_SPACE);
        tick_count = tick_count + 100;
    };
    show_credits(credits_table, scripted_backdrop);
    // Ten frames of 100 ms make the first second; the waiting key ends the screen right after.
    EXPECT_EQ(frames_drawn, 10);
    EXPECT_TRUE(keypressed());   // the key is left for the caller
    for (const CreditSection *section = credits_table; section->heading; section++)
        EXPECT_EQ(section->lines, nullptr);
}

// Were the Enter kept, the screen would close after ten frames, when the first second ends.
// Instead it runs until Esc in frame 30, long past that second, which makes 31 frames counted from
// 0.
TEST_F(Credits, AKeyWaitingBeforeTheScreenOpensIsDropped)
{
    feed_key(KEY_ENTER);
    frame_script = [](int frame) {
        tick_count = tick_count + 100;
        if (frame == 30)
            feed_key(KEY_ESC);
    };
    show_credits(credits_table, scripted_backdrop);
    EXPECT_EQ(frames_drawn, 31);
    // The scan code is in the high byte of what readkey returns. Esc coming first shows that the
    // Enter is gone, not merely passed over.
    EXPECT_EQ(readkey() >> 8, KEY_ESC);
}

TEST_F(Credits, TheTextRisesFromTheBottomEdge)
{
    // 4 x 0.25: one pixel a frame. Frame n's backdrop finds frame n - 1, drawn n - 1 pixels up.
    frame_delta = 4;
    // Counts the branches that ran: a screen that closed early would otherwise skip its
    // expectations and still pass. A failed ASSERT leaves just the lambda, so it shows up here as
    // well.
    int checks = 0;
    frame_script = [&](int frame) {
        tick_count = tick_count + 20;
        if (frame == 1) {
            for (int y = 0; y < 480; y++)   // the text starts below the bottom edge
                for (int x = 0; x < 640; x++)
                    ASSERT_EQ(getpixel(screen, x, y), 0);
            checks++;
        } else if (frame == 21) {
            EXPECT_TRUE(shows_text(screen, font, "Engine Programming", 64, 460, 16));
            // The section has a single line, so its packed text can be compared as that line.
            EXPECT_TRUE(shows_text(screen, font, credits_table[0].packed_lines, 91, 470, 25));
            checks++;
        } else if (frame == 41) {
            EXPECT_TRUE(shows_text(screen, font, "Engine Programming", 64, 440, 16));
            EXPECT_TRUE(shows_text(screen, font, credits_table[0].packed_lines, 91, 450, 25));
            checks++;
            // The clock has moved 42 x 20 = 840 ms by now, so the key waits a few more frames for
            // the first second to end.
            feed_key(KEY_SPACE);
        }
    };
    show_credits(credits_table, scripted_backdrop);
    EXPECT_EQ(checks, 3);

    // Each opening starts again at the bottom.
    frames_drawn = 0;
    // The same height at the same frame number, which restarts with frames_drawn: a scroll
    // position kept from the first opening would put the heading elsewhere.
    frame_script = [&](int frame) {
        tick_count = tick_count + 20;
        if (frame == 21) {
            EXPECT_TRUE(shows_text(screen, font, "Engine Programming", 64, 460, 16));
            checks++;
            feed_key(KEY_SPACE);
        }
    };
    show_credits(credits_table, scripted_backdrop);
    EXPECT_EQ(checks, 4);
}

// Counted block by block: the allocator's own byte totals shift with whatever earlier tests left in its
// caches, so they cannot tell a leak from a cached block.
TEST_F(Credits, RepeatedOpeningsDoNotGrowMemory)
{
    // One frame moves the clock a whole second and feeds the key, so each opening closes as soon
    // as the guard allows.
    frame_script = [](int frame) {
        tick_count = tick_count + 1000;
        if (frame == 0)
            feed_key(KEY_SPACE);
    };
    auto open_and_close = [] {
        frames_drawn = 0;
        show_credits(credits_table, scripted_backdrop);
        // The screen leaves the key that ended it in the buffer.
        clear_keybuf();
    };
    open_and_close();   // anything the first opening sets up once is not growth
    counting_allocations = true;
    allocations = 0;
    releases = 0;
    for (int i = 0; i < 200; i++)
        open_and_close();
    // Counting stops before the expectations, whose own allocations must not be included.
    counting_allocations = false;
    // At least one block for each of the 20 sections in each of 200 openings, 4000 in all. Without
    // this lower bound the equality below would also hold if nothing had been counted.
    EXPECT_GE(allocations, 200 * 20) << "every opening makes the sections' line tables anew";
    EXPECT_EQ(releases, allocations) << "and every closing gives them all back";
    for (const CreditSection *section = credits_table; section->heading; section++)
        EXPECT_EQ(section->lines, nullptr);
}
