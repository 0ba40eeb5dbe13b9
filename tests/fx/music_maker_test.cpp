// The score compiler: a small score compiled by the tool and read back by a MIDI reader of the test's
// own, its checks on bad scores, and the piece a game frame asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "fx/music.h"
#include "game/flow.h"
#include "level/campaign.h"
#include "level/level.h"
#include "shell/clock.h"

// ---- an independent reading of a standard MIDI file ----

struct MidiEvent {
    int track, time;              // time in ticks from the start
    int status;                   // 0x80.. for channel messages, 0xFF for meta events
    int data1, data2;             // channel data, or the meta type in data1
    std::vector<unsigned char> meta;
};
struct MidiFile {
    int format = -1, division = 0;
    std::vector<MidiEvent> events;
    std::vector<int> track_ends;  // time of each track's end-of-track event
};

static unsigned big_endian(const std::vector<unsigned char> &bytes, size_t at, int count)
{
    unsigned value = 0;
    for (int i = 0; i < count; i++)
        value = value << 8 | bytes.at(at + i);
    return value;
}

static unsigned variable_length(const std::vector<unsigned char> &bytes, size_t &at)
{
    unsigned value = 0;
    unsigned char byte;
    do {
        byte = bytes.at(at++);
        value = value << 7 | (byte & 0x7F);
    } while (byte & 0x80);
    return value;
}

static MidiFile read_midi(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    MidiFile file;
    if (bytes.size() < 14 || std::string(bytes.begin(), bytes.begin() + 4) != "MThd" || big_endian(bytes, 4, 4) != 6)
        return file;
    file.format = (int)big_endian(bytes, 8, 2);
    int tracks = (int)big_endian(bytes, 10, 2);
    file.division = (int)big_endian(bytes, 12, 2);
    size_t chunk = 14;
    for (int track = 0; track < tracks; track++) {
        EXPECT_EQ(std::string(bytes.begin() + chunk, bytes.begin() + chunk + 4), "MTrk");
        size_t at = chunk + 8, end = at + big_endian(bytes, chunk + 4, 4);
        int time = 0, running = 0;
        file.track_ends.push_back(-1);
        while (at < end) {
            time += (int)variable_length(bytes, at);
            int status = bytes.at(at);
            if (status & 0x80)
                at++;
            else
                status = running;   // running status: the previous message's status byte
            MidiEvent event = {track, time, status, 0, 0, {}};
            if (status == 0xFF) {
                event.data1 = bytes.at(at++);
                unsigned length = variable_length(bytes, at);
                event.meta.assign(bytes.begin() + at, bytes.begin() + at + length);
                at += length;
                if (event.data1 == 0x2F)
                    file.track_ends.back() = time;
            } else {
                running = status;
                event.data1 = bytes.at(at++);
                if ((status & 0xF0) != 0xC0 && (status & 0xF0) != 0xD0)
                    event.data2 = bytes.at(at++);
            }
            file.events.push_back(event);
        }
        EXPECT_EQ(at, end) << "track " << track << " overruns its chunk";
        chunk = end;
    }
    return file;
}

// A sounding note: from its note-on to the matching note-off (or note-on with velocity 0).
struct HeardNote {
    int channel, key, start, end, velocity;
    bool operator==(const HeardNote &) const = default;
};

static std::vector<HeardNote> heard_notes(const MidiFile &file)
{
    std::vector<HeardNote> notes, open;
    for (const MidiEvent &event : file.events) {
        int kind = event.status & 0xF0, channel = event.status & 0x0F;
        if (event.status == 0xFF || (kind != 0x80 && kind != 0x90))
            continue;
        if (kind == 0x90 && event.data2 > 0) {
            open.push_back({channel, event.data1, event.time, -1, event.data2});
            continue;
        }
        for (size_t i = 0; i < open.size(); i++)
            if (open[i].channel == channel && open[i].key == event.data1) {
                open[i].end = event.time;
                notes.push_back(open[i]);
                open.erase(open.begin() + (long)i);
                break;
            }
    }
    EXPECT_TRUE(open.empty()) << "a note is never released";
    std::stable_sort(notes.begin(), notes.end(), [](const HeardNote &a, const HeardNote &b) {
        return a.start != b.start ? a.start < b.start : a.key < b.key;
    });
    return notes;
}

static const MidiEvent *find_event(const MidiFile &file, int status, int data1)
{
    for (const MidiEvent &event : file.events)
        if (event.status == status && event.data1 == data1)
            return &event;
    return nullptr;
}

// ---- running the tool in a scratch folder ----

class MusicMakerTest : public testing::Test {
protected:
    char directory[64] = "/tmp/vorlake-music-XXXXXX";
    char previous[4096] = "";

    void SetUp() override
    {
        ASSERT_TRUE(getcwd(previous, sizeof previous));
        ASSERT_TRUE(mkdtemp(directory));
        ASSERT_EQ(chdir(directory), 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(chdir(previous), 0);
        std::string command = std::string("rm -rf ") + directory;
        EXPECT_EQ(system(command.c_str()), 0);
    }

    // Compiles `score` into piece.mid; returns the exit status and leaves the messages in `errors`.
    int compile(const std::string &score, std::string &errors)
    {
        std::ofstream("piece.txt") << score;
        std::string command = std::string(TOOLS_DIR) + "/make_music piece.txt piece.mid 2> errors.txt";
        int status = system(command.c_str());
        std::ifstream in("errors.txt");
        errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(MusicMakerTest, SmallScoreBecomesTheNotesAndSettingsItNames)
{
    std::string errors;
    ASSERT_EQ(compile("# a waltz-time test piece\n"
                      "tempo 150\n"
                      "meter 3\n"
                      "phrase 2\n"
                      "track tune channel 2 program 73 volume 90 pan 30\n"
                      "v70 c4:4 d#4 e4 |\n"
                      "[ eb4:2 ]2 r:4 bb3+g4:4 |   # a repeat, a rest and a chord\n"
                      "track drums channel 9\n"
                      "36:12 | 35:6 42 |   # keys by number\n",
                      errors), 0) << errors;

    MidiFile file = read_midi("piece.mid");
    ASSERT_EQ(file.format, 1);
    ASSERT_EQ(file.division, 96);   // ticks per quarter note: a sixteenth is 24
    ASSERT_EQ(file.track_ends.size(), 3u);   // the tempo track, then one per score track

    const MidiEvent *tempo = find_event(file, 0xFF, 0x51);
    ASSERT_TRUE(tempo);
    EXPECT_EQ(big_endian(tempo->meta, 0, 3), 400000u);   // microseconds per quarter at 150 a minute
    const MidiEvent *meter = find_event(file, 0xFF, 0x58);
    ASSERT_TRUE(meter);
    EXPECT_EQ(meter->meta.at(0), 3);

    const MidiEvent *program = find_event(file, 0xC2, 73);
    ASSERT_TRUE(program);
    EXPECT_EQ(program->time, 0);
    const MidiEvent *volume = find_event(file, 0xB2, 7);
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->data2, 90);
    const MidiEvent *pan = find_event(file, 0xB2, 10);
    ASSERT_TRUE(pan);
    EXPECT_EQ(pan->data2, 30);
    for (const MidiEvent &event : file.events)
        EXPECT_NE(event.status, 0xC9) << "the drum channel gets no program change";

    std::vector<HeardNote> expected = {
        {9, 36, 0, 288, 96},  {2, 60, 0, 96, 70},    {2, 63, 96, 192, 70},  {2, 64, 192, 288, 70},
        {9, 35, 288, 432, 96}, {2, 63, 288, 336, 70}, {2, 63, 336, 384, 70}, {9, 42, 432, 576, 96},
        {2, 58, 480, 576, 70}, {2, 67, 480, 576, 70},
    };
    std::vector<HeardNote> heard = heard_notes(file);
    ASSERT_EQ(heard.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++)
        EXPECT_EQ(heard[i], expected[i]) << "note " << i << ": key " << heard[i].key << " at " << heard[i].start;

    // Every track ends at the end of the last bar, so a looped piece restarts on its first beat.
    for (int end : file.track_ends)
        EXPECT_EQ(end, 576);
}

TEST_F(MusicMakerTest, RepeatedKeyIsReleasedBeforeItSoundsAgain)
{
    std::string errors;
    ASSERT_EQ(compile("tempo 120\ntrack a channel 0\nc4:4 c4 c4 c4 |\n", errors), 0) << errors;
    MidiFile file = read_midi("piece.mid");
    std::vector<HeardNote> heard = heard_notes(file);
    ASSERT_EQ(heard.size(), 4u);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(heard[i].start, 96 * i);
        EXPECT_EQ(heard[i].end, 96 * (i + 1));
    }
}

TEST_F(MusicMakerTest, BadScoresAreRefusedWithTheirLine)
{
    struct BadScore { const char *score, *message; };
    static const BadScore cases[] = {
        {"track a channel 0\nc4:4 d4 e4 |\n", "piece.txt:2: bar check failed"},
        {"track a channel 0\nc4:16 |\nh4:16 |\n", "piece.txt:3: not a note: h4"},
        {"track a channel 0\nc4:16 |\n[ d4:4\n", "[ without ]"},
        {"track a channel 0\nc4:0\n", "piece.txt:2: bad length: c4:0"},
        {"c4:16\n", "notes before the first track"},
        {"track a channel 16\n", "number out of range: 16"},
        {"track a channel 0\nc4:16\ntrack b channel 1\nc4:8\n", "track b lasts 8 sixteenths, track a 16"},
        // Repeats keep to the phrase: a pad of three bars twice plus two, under a melody in fours, runs
        // a bar late from bar 4 on.
        {"phrase 4\ntrack tune channel 0\n[ c4:16 | d4:16 | e4:16 | f4:16 | ]2\n"
         "track pad channel 1\n[ c4:16 | d4:16 | e4:16 | ]2\nf4:16 | f4:16 |\n",
         "piece.txt:5: track pad: a repeat does not fit the phrase: 3 bars from bar 1, phrase of 4 bars"},
        {"phrase 2\ntrack a channel 0\nc4:16 | [ c4:16 | d4:16 | ]1 c4:16 |\n",
         "a repeat does not fit the phrase: 2 bars from bar 2"},
        {"phrase 2\ntrack a channel 0\nc4:12 [ c4:4 c4:4 c4:4 ]1 c4:4 | c4:16 |\n",
         "a repeat does not fit the phrase: 0.75 bars from bar 1"},
        {"track a channel 0\n[ c4:16 | ]2\n", "a repeat needs the phrase"},
        {"phrase 2\ntrack a channel 0\n[ v80 ]2 c4:16 | c4:16 |\n", "a repeat with no notes or rests"},
        {"phrase 2\ntrack a channel 0\nc4:16 | c4:16 | c4:16 |\n", "the piece lasts 3 bars, not whole phrases of 2"},
        {"track a channel 0\nphrase 2\nc4:16 |\n", "piece.txt:2: the header belongs before the first track"},
    };
    for (const BadScore &bad : cases) {
        std::string errors;
        EXPECT_EQ(compile(bad.score, errors), 1) << bad.score;
        EXPECT_NE(errors.find(bad.message), std::string::npos) << bad.score << "gave: " << errors;
    }
}

// A part written out bar by bar, one bar left out and one added at its end, lasts as long as the others
// and has no repeat to check: the harmony finds it, whether its wrong bar holds few chord notes (the pad)
// or half, all of them the next bar's (a bass of root and fifth).
TEST_F(MusicMakerTest, WrittenOutPartABarShortIsRefusedByTheHarmony)
{
    const std::string head = "phrase 4\nharmony Am F C G\ntrack tune channel 0\n"
                             "a4:8 c5:4 b4:4 | a4:16 | g4:8 e4:8 | d4:16 | a4:16 | f4:8 a4:8 | e4:16 | b4:8 d5:8 |\n";
    const std::string pad = "track pad channel 1 program 48\n"
                            "[ a3+c4+e4:16 | f3+a3+c4:16 | c4+e4+g4:16 | g3+b3+d4:16 | ]2\n";
    const std::string bass = "track bass channel 2 program 33\n"
                             "[ a2:8 e3:8 | f2:8 c3:8 | c3:8 g2:8 | g2:8 d3:8 | ]2\n";
    std::string errors;
    ASSERT_EQ(compile(head + pad + bass, errors), 0) << errors;
    const std::string pad_ahead = "track pad channel 1 program 48\n"
                                  "a3+c4+e4:16 | f3+a3+c4:16 | c4+e4+g4:16 | g3+b3+d4:16 |\n"
                                  "a3+c4+e4:16 | c4+e4+g4:16 | g3+b3+d4:16 | g3+b3+d4:16 |\n";
    EXPECT_EQ(compile(head + pad_ahead + bass, errors), 1);
    EXPECT_NE(errors.find("track pad: bar 6 does not fit the harmony (F): 33% of it are chord notes"),
              std::string::npos) << errors;
    const std::string bass_ahead = "track bass channel 2 program 33\n"
                                   "a2:8 e3:8 | c3:8 g2:8 | g2:8 d3:8 | a2:8 e3:8 |\n"
                                   "f2:8 c3:8 | c3:8 g2:8 | g2:8 d3:8 | g2:8 d3:8 |\n";
    EXPECT_EQ(compile(head + pad + bass_ahead, errors), 1);
    EXPECT_NE(errors.find("track bass: bar 2 does not fit the harmony (F): 50% of it are chord notes, and all "
                          "of it fits the next bar's"), std::string::npos) << errors;
    // The wood block keeps time on one key: no harmony is asked of the percussion.
    EXPECT_EQ(compile(head + pad + bass + "track knock channel 3 program 115\n[ c5:4 r:4 ]16\n", errors), 0)
        << errors;
    EXPECT_EQ(compile("phrase 2\nharmony Am H\ntrack a channel 0\na4:16 | a4:16 |\n", errors), 1);
    EXPECT_NE(errors.find("not a chord: H"), std::string::npos) << errors;
    EXPECT_EQ(compile("phrase 2\nharmony Am\ntrack a channel 0\na4:16 | a4:16 |\n", errors), 1);
    EXPECT_NE(errors.find("the harmony has 1 bars, not whole phrases of 2"), std::string::npos) << errors;
}

// A part may keep a cycle of its own when it says so; the piece still ends on its own phrase.
TEST_F(MusicMakerTest, TrackMayStateItsOwnPhrase)
{
    const std::string tune = "meter 1\nphrase 4\ntrack tune channel 0\n[ c4:4 | ]12\n";
    const std::string pad = "[ c4:4 | d4:4 | e4:4 | ]4\n";
    std::string errors;
    EXPECT_EQ(compile(tune + "track pad channel 1 phrase 3\n" + pad, errors), 0) << errors;
    MidiFile file = read_midi("piece.mid");
    EXPECT_EQ(heard_notes(file).size(), 24u);
    EXPECT_EQ(compile(tune + "track pad channel 1\n" + pad, errors), 1);
    EXPECT_NE(errors.find("track pad: a repeat does not fit the phrase: 3 bars"), std::string::npos) << errors;
}

TEST(MusicPieces, FlightFramesAskForThePhraseTheEndingOrTheLevelsMood)
{
    int saved_state = ship_state, saved_level = current_level, saved_file_state = level_file_state;
    static const int by_theme[] = {MUSIC_CALM, MUSIC_TENSE, MUSIC_DEEP};
    ship_state = flying;
    level_file_state = LEVEL_READ;
    for (int level = 1; level <= 12; level++) {
        current_level = level;
        EXPECT_EQ(flight_piece(), by_theme[level_theme(level)]) << "level " << level;
    }
    ship_state = destroyed;
    EXPECT_EQ(flight_piece(), by_theme[level_theme(12)]) << "a wreck keeps the level's music";
    ship_state = level_complete;
    EXPECT_EQ(flight_piece(), MUSIC_LEVEL_DONE);
    ship_state = flying;
    level_file_state = LEVEL_MISSING;
    EXPECT_EQ(flight_piece(), by_theme[level_theme(12)]) << "a missing level file is no ending";
    level_file_state = LEVEL_PAST_LAST;
    EXPECT_EQ(flight_piece(), MUSIC_ENDING);
    ship_state = saved_state;
    current_level = saved_level;
    level_file_state = saved_file_state;
}

// The music dips under the engine at once and comes back gradually, within half a second of the burn.
TEST(MusicPieces, MusicDipsWhileTheEngineBurns)
{
    float saved_delta = frame_delta;
    frame_delta = 1;
    for (int step = 0; step < 5; step++)
        follow_engine(true);
    EXPECT_FLOAT_EQ(music_duck, 0.5f) << "down 6 dB within 50 ms";
    follow_engine(true);
    EXPECT_FLOAT_EQ(music_duck, 0.5f) << "and no further";
    for (int step = 0; step < 20; step++)
        follow_engine(false);
    EXPECT_GT(music_duck, 0.6f);
    EXPECT_LT(music_duck, 0.9f) << "no jump back";
    for (int step = 0; step < 30; step++)
        follow_engine(false);
    EXPECT_FLOAT_EQ(music_duck, 1.0f) << "back within half a second";

    follow_engine(true);
    lift_music_dip();
    EXPECT_FLOAT_EQ(music_duck, 1.0f);
    frame_delta = saved_delta;
}

// A program missing from the patch index plays as silence, and so does the drum channel: every shipped
// piece must use only programs the index names (its lines count programs from 1), and all six must be there.
TEST(MusicPieces, ShippedPiecesUseOnlyInstrumentsOfThePatchIndex)
{
    std::ifstream index(std::string(GAME_DIR) + "/freepats.cfg");
    if (!index)
        GTEST_SKIP() << "no patch index: freepats is not installed";
    std::vector<int> programs;
    std::string line;
    while (std::getline(index, line)) {
        if (line.empty() || !isdigit((unsigned char)line[0]))
            continue;
        programs.push_back(atoi(line.c_str()) - 1);
        // freepats names its files by program: line 61 must be 060_French_Horn.pat, not 061.
        size_t name = line.find("Tone_000/");
        ASSERT_NE(name, std::string::npos) << line;
        EXPECT_EQ(atoi(line.c_str() + name + 9), programs.back()) << line;
    }

    static const char *const pieces[] = {"title", "calm", "tense", "deep", "level_done", "ending"};
    for (const char *piece : pieces) {
        MidiFile file = read_midi(std::string(GAME_DIR) + "/music/" + piece + ".mid");
        ASSERT_EQ(file.format, 1) << piece;
        int notes = 0;
        for (const MidiEvent &event : file.events) {
            int kind = event.status & 0xF0, channel = event.status & 0x0F;
            if (event.status == 0xFF)
                continue;
            if (kind == 0xC0) {
                EXPECT_NE(std::find(programs.begin(), programs.end(), event.data1), programs.end())
                    << piece << ": program " << event.data1;
            }
            if (kind == 0x90) {
                EXPECT_NE(channel, 9) << piece << ": a note on the drum channel";
                notes++;
            }
        }
        EXPECT_GT(notes, 10) << piece;

        // A looped piece joins without the whole ensemble resting: some part sounds into the last tick.
        if (std::string(piece) == "level_done")
            continue;
        int end = file.track_ends.back(), latest = 0;
        for (const HeardNote &note : heard_notes(file))
            latest = std::max(latest, note.end);
        EXPECT_EQ(latest, end) << piece << ": every part rests before the loop";
    }
}
