// credits.cpp -- the scrolling credits and their text.
#include "ui/credits.h"

#include <allegro.h>
#include <cstdlib>

#include "shell/clock.h"
#include "shell/program.h"
#include "ui/title.h"
#include "shell/display.h"

// Scrolls a table of headings and lines up the screen until a key ends it. Each section keeps its
// lines as one packed literal, counted while compiling; show_credits has build_credit_lines turn
// these into pointer tables, draws from them every frame and releases them on the way out.
// draw_credits needs those tables, so it may run only between the two calls. credits_offset and
// credits_height work from the counts alone and need no tables, but they must add up the same
// heights and gaps as draw_credits does.
static constexpr int HEADING_HEIGHT = 10, LINE_HEIGHT = 10, SECTION_GAP = 20;
static constexpr float SCROLL_SPEED = 0.25f;   // pixels per 10 ms
static constexpr int KEY_GUARD_MS = 1000;      // keys are ignored this long after opening
static constexpr int HEADING_COLOUR = 16, LINE_COLOUR = 25;   // raw colour values (palette entries)

// Every line of a packed text ends with its own NUL, so the literal's closing NUL is not a line.
template <size_t N> static constexpr int count_lines(const char (&packed)[N])
{
    // Takes the array by reference, so the loop also sees the literal's closing NUL. "Aldo\0Bea\0"
    // holds three NULs with the closing one, which gives two lines.
    int nuls = 0;
    for (char c : packed)
        nuls += c == '\0';
    return nuls - 1;
}

// Each NUL is one empty line, so BLANK_10 adds ten lines of blank scroll. Adjacent literals join,
// which lets these be mixed with text lines in one packed string.
#define BLANK_10 "\0\0\0\0\0\0\0\0\0\0"
#define BLANK_30 BLANK_10 BLANK_10 BLANK_10
#define BLANK_90 BLANK_30 BLANK_30 BLANK_30

static const char author[] = "Tobias Wrenfield\0";

static const char special_thanks[] =
    "Marta Okonkwo-Lind\0"
    "Jasper Vellacott\0"
    "Ilse Brandauer\0"
    "Rowan Feathergill\0"
    "Desmond Achterberg\0"
    "Priya Halvorsen\0"
    "Kit Marlowe-Dunn\0"
    "Sunniva Oppegaard\0";

// An octal escape takes up to three digits, so a line that starts with 0 to 7 must not follow \0
// inside the same quotes: "\012" is one character, not a NUL and "12". Start such a line in a
// literal of its own.
static const char homies[] =
    "Aldo\0Bea\0Cosmo\0Dina\0Eamon\0Fitz\0Greta\0Hollis\0Ines\0Jory\0"
    "Kip\0Lotte\0Mabel\0Nils\0Odo\0Pim\0Quill\0Rosa\0Saul\0Tamsin\0"
    "Ugo\0Vesna\0Wren\0Xavi\0Yusra\0Zeno\0Bea\0Arlo\0Birgit\0Cato\0"
    "Dov\0Elke\0Fenna\0Gus\0Hedda\0Ivo\0Jonas\0Kaja\0Lars\0Mira\0"
    "Noor\0Otto\0Pia\0Quentin\0Runa\0Sven\0Tilde\0Ulla\0Vito\0Wim\0"
    "Gus\0Yara\0Zora\0Ansel\0Bram\0Cleo\0Dag\0Edda\0Fritz\0Gilda\0"
    "Hugo\0Ida\0Jens\0Kit\0Lina\0Mads\0Nell\0Olaf\0Pim\0";

static const char also_first[] =
    "Barnaby Quist (for the couch)\0"
    "Odile Farrant (for the snacks, mostly)\0"
    "Ferris Nakagawa-Holm (for not unplugging the server)\0";

static const char ignored_professors[] =
    "Prof. Augustin Pellworm\0"
    "Dr. Henrietta Vasquez-Moor\0"
    "Prof. Leopold Stenmark\0"
    "Dr. Caspar Ellingwood\0"
    "Prof. Yvonne Drachenfels\0";

static const char last_semester[] =
    "Dr. Rufus Thistlewood\0"
    "Prof. Amelie Sandqvist\0"
    "Dr. Oskar Brennecke\0"
    "Prof. Greer Hollingdrake\0"
    "Dr. Petronella Vos\0";

static const char favourite_professor[] =
    "Prof. Cornelius Blatherwick\0"
    "Who taught us that gravity is only a suggestion,\0"
    "that every bug is a feature with poor marketing,\0"
    "and that the exam was not, in fact, optional.\0";

static const char also_history[] =
    "The builders of the Tower of Pisa,\0"
    "who proved that a project can ship with a lean\0"
    "and still be famous eight hundred years later.\0";

static const char famous_people[] =
    "Isaac Newton (for gravity; we kept most of it)\0"
    "Galileo Galilei (dropped things so we didn't have to)\0"
    "Johannes Kepler (the orbits are in the sequel)\0"
    "Nicolaus Copernicus (put the sun in the middle of the menu)\0"
    "Archimedes (Eureka! It compiles!)\0"
    "Ada Lovelace (wrote the first program, found the first bug)\0"
    "Charles Babbage (the original overdue engine)\0"
    "Alan Turing (this game halts, eventually)\0"
    "Grace Hopper (pulled the first moth out of the cave)\0"
    "Konstantin Tsiolkovsky (did the rocket maths)\0"
    "Robert Goddard (lit the first fuse)\0"
    "Yuri Gagarin (flew it first, with no restarts)\0"
    "Valentina Tereshkova (no crash count, ever)\0"
    "Roald Amundsen (found the cold parts of the map)\0"
    "Ferdinand Magellan (respawned as a crew of eighteen)\0"
    "Marie Curie (glowing reviews)\0"
    "\0"
    "..and other people, too...\0"
    "\0";

static const char blank_30[] = BLANK_30;

static const char release[] =
    MAKER_LINE "\0"
    "Built on " __DATE__ " at " __TIME__ " using " ALLEGRO_PLATFORM_STR "\0";

static const char blank_90[] = BLANK_90;

static const char still_going[] = "The credits are still going\0" BLANK_30;

static const char oh_yeah[] = "...press any key to return to the menu.\0" BLANK_30;

static const char not_leaving[] =
    BLANK_30 BLANK_30                                    // lines 0 .. 59
    "There isn't any fun special message here,\0"       // 60
    "you're wasting your time.\0"                        // 61
    BLANK_30                                             // 62 .. 91
    "Someone here has too much time\0"                   // 92
    "on their hands and it isn't me...\0"                // 93
    BLANK_90 BLANK_90                                    // 94 .. 273
    "Tess: Is it over yet?   Milo: Keep scrolling.\0"    // 274
    BLANK_90 BLANK_30 BLANK_30                           // 275 .. 424
    "Still here?  Wow!\0"                                // 425
    BLANK_30;                                            // 426 .. 455

static const char tip[] = "You's Nuts\0";

// Needs the array itself, not a pointer to it, because count_lines takes the size from the type.
// The last field, the lines table, stays null until the screen opens.
#define SECTION(heading, packed) {heading, count_lines(packed), packed, nullptr}

CreditSection credits_table[] = {
    SECTION("Engine Programming", author),
    SECTION("Editor Programming", author),
    SECTION("2-Dimentional Art", author),
    SECTION("3-Dimentional Art", author),
    SECTION("Level Design", author),
    SECTION("Special Thanks", special_thanks),
    SECTION("And a shout to all my homies on campus", homies),
    SECTION("Also....", also_first),
    SECTION("College professors who I ignored and chose to program instead", ignored_professors),
    SECTION("Can't forget last semester's professors", last_semester),
    SECTION("And a SUPER special thanks to my favorite professor of all...", favourite_professor),
    SECTION("Also...", also_history),
    SECTION("Other people, who without their work this game would not exist:", famous_people),
    SECTION("", blank_30),
    SECTION("Vorlake " VERSION_TEXT, release),
    SECTION("", blank_90),
    SECTION("Hmmm.....", still_going),
    SECTION("Oh yeah...", oh_yeah),
    SECTION("You're not leaving, eh?", not_leaving),
    SECTION("Tip:", tip),
    {nullptr, 0, nullptr, nullptr},
};

// Adds up the full height of the sections before the given one. With two sections of one line each
// in front, the third heading sits at 2 * (10 + 10 + 20) = 80 pixels. An index past the table
// stops at the null heading, so the result is then the whole height.
int credits_offset(const CreditSection *table, int section)
{
    int offset = 0;
    for (int i = 0; i < section && table[i].heading; i++)
        offset += HEADING_HEIGHT + LINE_HEIGHT * table[i].line_count + SECTION_GAP;
    return offset;
}

// The offset of the section after the last one is the height of them all, final gap included.
int credits_height(const CreditSection *table)
{
    int sections = 0;
    while (table[sections].heading)
        sections++;
    return credits_offset(table, sections);
}

void build_credit_lines(CreditSection *table)
{
    for (CreditSection *section = table; section->heading; section++)
        section->lines = unpack_texts(section->packed_lines, section->line_count);
}

void release_credit_lines(CreditSection *table)
{
    for (CreditSection *section = table; section->heading; section++) {
        free(section->lines);
        // Null after the release, so a second release frees nothing and a stale table cannot be
        // mistaken for a live one.
        section->lines = nullptr;
    }
}

// Everything is drawn every frame, on screen or not; the library clips what lies outside.
static void draw_credits(const CreditSection *table, float scrolled)
{
    const int w = back_buffer->w;
    // The first heading starts at the lower edge of the buffer and rises as scrolled grows. On a
    // buffer 480 high, after 100 pixels of scroll, it stands at 380.
    const float bottom = back_buffer->h - scrolled;
    int offset = 0;
    for (const CreditSection *section = table; section->heading; section++) {
        textout_ex(back_buffer, font, section->heading, w / 10, (int)(bottom + offset), HEADING_COLOUR, -1);
        offset += HEADING_HEIGHT;
        for (int i = 0; i < section->line_count; i++) {
            textout_ex(back_buffer, font, section->lines[i], w / 7, (int)(bottom + offset), LINE_COLOUR, -1);
            offset += LINE_HEIGHT;
        }
        offset += SECTION_GAP;
    }
}

void show_credits(CreditSection *table, Backdrop backdrop)
{
    const int opened_at = tick_count;
    build_credit_lines(table);
    clear_keybuf();   // once: a key pressed from now on stays waiting, even in the first second

    float scrolled = 0;
    for (;;) {
        // In the first second a waiting key is not looked at, but it stays in the buffer and ends
        // the screen as soon as the second is over. The key is not read here either, so the caller
        // finds it.
        if (tick_count - opened_at >= KEY_GUARD_MS && keypressed())
            break;
        wait_for_frame();
        clear_bitmap(back_buffer);
        backdrop();
        draw_credits(table, scrolled);
        // Scaled by the time the frame took, so the pace is the same at any frame rate: 0.25
        // pixels per 10 ms make 25 pixels a second.
        scrolled += frame_delta * SCROLL_SPEED;
        present_frame();
    }
    // The tables are made anew at each opening, so leaving without this call would leak one set
    // per visit.
    release_credit_lines(table);
}
