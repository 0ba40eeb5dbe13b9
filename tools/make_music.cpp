// make_music.cpp -- compiles a score of music/ (a small text format) into a standard MIDI file.
//
// Usage: make_music SCORE.txt OUT.mid
//
// A score is read line by line; '#' starts a comment.
//   tempo 96                     quarter notes per minute
//   meter 4                      quarter notes per bar (bar checks and the length of a bar)
//   phrase 8                     bars in the piece's phrase, before the first track (see repeats below)
//   track NAME channel 0 program 73 volume 100 [pan 64] [phrase 7]
//                                starts a track; programs are General MIDI's, counted from 0. A track
//                                may state a phrase of its own for its repeats. Channel 9
//                                (the drum kit) gets no program change, though the game's synthesizer
//                                plays nothing there: the pieces beat time with timpani and wood block.
// Every other line adds notes to the current track, one token after another:
//   c5:4      a note (letters a..g, then # or b, then the octave; c4 is key 60), 4 sixteenths long
//   c5        a note as long as the token before it
//   c4+e4+g4:16   a chord: the notes start and end together
//   r:8       a rest
//   60:4      a key given by number
//   v80       the velocity of the notes that follow (1..127, 96 at the start of a track)
//   |         bar check: the track must stand at the start of a bar here
//   [ ... ]3  the tokens between the brackets three times (brackets nest)
//   harmony Am F C G-E7          the piece's chords, one a bar (two joined by '-' share the bar in halves),
//                                before the first track; more `harmony` lines go on with more bars, and the
//                                chords start again from the first when the piece is longer. A chord is a
//                                root (a..g, then # or b) and a kind: major, m, 7, m7, maj7, dim, aug, sus2,
//                                sus4; `.` leaves a bar unchecked.
// Every track must last equally long: the file ends there, so a looped piece restarts on its beat.
// A repeat needs a phrase: its body fits the phrase a whole number of times (a beat, a bar, half the
// phrase) and starts on a boundary of its own length, or it lasts whole phrases and starts on a phrase.
// So a part written as seven bars twice plus two, under a melody in eights, is refused, not heard a
// bar late. With a piece's phrase stated, every track lasts whole phrases.
// With the harmony stated, every bar of every pitched track (not the drum channel, nor the percussive
// programs 112..119) must sound mostly the notes of its chord: at least half the time its notes sound in
// that bar (or half bar) they are chord notes, and more than half when all of them are the next bar's. A
// part written out bar by bar with one bar left out and one added at its end lasts as long as the others
// and has no repeat to check, but from the missing bar on it plays each chord under the one before, and
// that is refused.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

enum { TICKS_PER_QUARTER = 96, TICKS_PER_SIXTEENTH = TICKS_PER_QUARTER / 4, DRUM_CHANNEL = 9 };

struct NoteEvent { int start, length, key, velocity; };
struct Track {
    std::string name;
    int channel, program, volume, pan;
    int phrase;                       // in ticks; 0 while the piece states none
    std::vector<NoteEvent> notes;
    int length;                       // in ticks, where the next token starts
    int velocity, last_duration;      // carried from token to token
};

struct Token { std::string text; int line; };

static const char *score_name;
static int line_number;                       // of the token being compiled, for messages
static int tempo = 120;
static int beats_per_bar = 4;
static int phrase_bars;                       // of the piece; 0 until a `phrase` line
static std::vector<Track> tracks;

// One bar of the harmony: the chord notes (a bit per pitch class, C = bit 0) of its first and second half,
// 0 for a bar left unchecked. A bar of one chord has the same in both halves.
struct HarmonyBar { unsigned halves[2]; std::string name; };
static std::vector<HarmonyBar> harmony;
const double HARMONY_SHARE = 0.5;

[[noreturn]] static void fail(const char *message, const std::string &detail)
{
    fprintf(stderr, "%s:%d: %s%s%s\n", score_name, line_number, message, detail.empty() ? "" : ": ",
            detail.c_str());
    exit(1);
}

// Semitones above C of the letters a..g.
static const int letter_steps[7] = {9, 11, 0, 2, 4, 5, 7};

static int parse_key(const std::string &text)
{
    if (isdigit((unsigned char)text[0])) {
        char *end;
        long key = strtol(text.c_str(), &end, 10);
        if (*end || key > 127)
            fail("bad key number", text);
        return (int)key;
    }
    size_t at = 0;
    char letter = (char)tolower((unsigned char)text[at++]);
    if (letter < 'a' || letter > 'g')
        fail("not a note", text);
    int key = letter_steps[letter - 'a'];
    if (at < text.size() && text[at] == '#') { key++; at++; }
    else if (at < text.size() && text[at] == 'b') { key--; at++; }
    if (at >= text.size() || !isdigit((unsigned char)text[at]) || at + 1 != text.size())
        fail("a note needs one octave digit", text);
    key += 12 * (text[at] - '0' + 1);
    if (key < 0 || key > 127)
        fail("note out of range", text);
    return key;
}

// One note, chord or rest token such as "c4+e4:8" or "r".
static void add_sound(Track &track, const std::string &token)
{
    std::string pitches = token;
    size_t colon = token.find(':');
    if (colon != std::string::npos) {
        pitches = token.substr(0, colon);
        char *end;
        long sixteenths = strtol(token.c_str() + colon + 1, &end, 10);
        if (*end || sixteenths <= 0 || colon + 1 == token.size())
            fail("bad length", token);
        track.last_duration = (int)sixteenths * TICKS_PER_SIXTEENTH;
    }
    if (pitches != "r") {
        size_t from = 0;
        for (;;) {
            size_t plus = pitches.find('+', from);
            std::string one = pitches.substr(from, plus == std::string::npos ? std::string::npos : plus - from);
            if (one.empty())
                fail("empty note in chord", token);
            track.notes.push_back({track.length, track.last_duration, parse_key(one), track.velocity});
            if (plus == std::string::npos)
                break;
            from = plus + 1;
        }
    }
    track.length += track.last_duration;
}

static void add_tokens(Track &track, const std::vector<Token> &tokens, size_t &at, bool in_repeat);

static std::string in_bars(int ticks)
{
    char text[32];
    snprintf(text, sizeof text, "%g bars", ticks / double(beats_per_bar * TICKS_PER_QUARTER));
    return text;
}

// A repeat whose body does not divide the phrase (or a whole number of phrases) drifts against the
// other parts from its second pass on.
static void check_repeat(const Track &track, int start, int body)
{
    if (!track.phrase)
        fail("a repeat needs the phrase of the piece (a `phrase` line) or of its track", "");
    if (body == 0)
        fail("a repeat with no notes or rests", "");
    bool fits = body <= track.phrase ? track.phrase % body == 0 && start % body == 0
                                     : body % track.phrase == 0 && start % track.phrase == 0;
    if (!fits)
        fail(("track " + track.name + ": a repeat does not fit the phrase").c_str(),
             in_bars(body) + " from bar " + std::to_string(start / (beats_per_bar * TICKS_PER_QUARTER) + 1) +
                 ", phrase of " + in_bars(track.phrase));
}

static void add_token(Track &track, const std::vector<Token> &tokens, size_t &at)
{
    line_number = tokens[at].line;
    const std::string &token = tokens[at++].text;
    if (token == "|") {
        if (track.length % (beats_per_bar * TICKS_PER_QUARTER))
            fail("bar check failed", "");
    } else if (token == "[") {
        size_t body = at;
        int start = track.length;
        add_tokens(track, tokens, at, true);
        check_repeat(track, start, track.length - start);
        // `at` now follows the closing "]N" token.
        int times = atoi(tokens[at - 1].text.c_str() + 1);
        if (times < 1)
            fail("a repeat needs a count after ]", tokens[at - 1].text);
        for (int pass = 1; pass < times; pass++) {
            size_t again = body;
            add_tokens(track, tokens, again, true);
        }
    } else if (token[0] == ']') {
        fail("] without [", token);
    } else if (token[0] == 'v' && token.size() > 1 && isdigit((unsigned char)token[1])) {
        track.velocity = atoi(token.c_str() + 1);
        if (track.velocity < 1 || track.velocity > 127)
            fail("velocity out of 1..127", token);
    } else {
        add_sound(track, token);
    }
}

// Adds tokens until the end of the track, or past the "]N" that closes a repeat.
static void add_tokens(Track &track, const std::vector<Token> &tokens, size_t &at, bool in_repeat)
{
    while (at < tokens.size()) {
        if (tokens[at].text[0] == ']' && in_repeat) {
            at++;
            return;
        }
        add_token(track, tokens, at);
    }
    if (in_repeat)
        fail("[ without ]", "");
}

static std::vector<std::string> split(const std::string &line)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : line + " ") {
        if (isspace((unsigned char)c)) {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

static int number_after(const std::vector<std::string> &words, size_t at, int low, int high)
{
    if (at >= words.size())
        fail("a number is missing after", words[at - 1]);
    char *end;
    long value = strtol(words[at].c_str(), &end, 10);
    if (*end || value < low || value > high)
        fail("number out of range", words[at]);
    return (int)value;
}

struct ChordKind { const char *suffix; int steps[4]; int count; };
static const ChordKind chord_kinds[] = {
    {"", {0, 4, 7}, 3},     {"m", {0, 3, 7}, 3},     {"7", {0, 4, 7, 10}, 4},  {"m7", {0, 3, 7, 10}, 4},
    {"maj7", {0, 4, 7, 11}, 4}, {"dim", {0, 3, 6}, 3}, {"aug", {0, 4, 8}, 3}, {"sus2", {0, 2, 7}, 3},
    {"sus4", {0, 5, 7}, 3},
};

static unsigned parse_chord(const std::string &text)
{
    if (text == ".")
        return 0;
    char letter = (char)tolower((unsigned char)text[0]);
    if (letter < 'a' || letter > 'g')
        fail("not a chord", text);
    int root = letter_steps[letter - 'a'];
    size_t at = 1;
    if (at < text.size() && text[at] == '#') { root++; at++; }
    else if (at < text.size() && text[at] == 'b') { root += 11; at++; }
    for (const ChordKind &kind : chord_kinds)
        if (text.compare(at, std::string::npos, kind.suffix) == 0) {
            unsigned notes = 0;
            for (int i = 0; i < kind.count; i++)
                notes |= 1u << ((root + kind.steps[i]) % 12);
            return notes;
        }
    fail("not a chord", text);
}

static void add_harmony(const std::vector<std::string> &words)
{
    for (size_t at = 1; at < words.size(); at++) {
        const std::string &bar = words[at];
        size_t dash = bar.find('-');
        HarmonyBar chords = {{parse_chord(bar.substr(0, dash)), 0}, bar};
        chords.halves[1] = dash == std::string::npos ? chords.halves[0] : parse_chord(bar.substr(dash + 1));
        harmony.push_back(chords);
    }
}

static bool is_pitched(const Track &track)
{
    return track.channel != DRUM_CHANNEL && (track.program < 112 || track.program > 119);
}

// The share of the time notes sound in ticks [from, to) that they are notes of `chord`; -1 for silence.
static double chord_share(const Track &track, int from, int to, unsigned chord)
{
    long sounding = 0, in_chord = 0;
    for (const NoteEvent &note : track.notes) {
        int overlap = std::min(note.start + note.length, to) - std::max(note.start, from);
        if (overlap <= 0)
            continue;
        sounding += overlap;
        if (chord >> (note.key % 12) & 1)
            in_chord += overlap;
    }
    return sounding ? in_chord / (double)sounding : -1;
}

// Every bar of every pitched track against the piece's chords (a bar of two chords half by half). A bar
// is refused when less than HARMONY_SHARE of it are chord notes, or when at most that share are, while the
// next bar's chord holds every note it plays: the signature of a part a bar ahead of the others.
static void check_harmony(int end)
{
    if (harmony.empty())
        return;
    if (phrase_bars && harmony.size() % phrase_bars) {
        fprintf(stderr, "%s: the harmony has %zu bars, not whole phrases of %d\n", score_name, harmony.size(),
                phrase_bars);
        exit(1);
    }
    const int bar = beats_per_bar * TICKS_PER_QUARTER, half = bar / 2;
    for (const Track &track : tracks) {
        if (!is_pitched(track))
            continue;
        for (int from = 0; from < end;) {
            const size_t index = (size_t)(from / bar);
            const HarmonyBar &chords = harmony[index % harmony.size()];
            const HarmonyBar &next = harmony[(index + 1) % harmony.size()];
            const bool halves = chords.halves[0] != chords.halves[1];
            const unsigned chord = chords.halves[from % bar ? 1 : 0];
            const int to = from + (halves ? half : bar);
            const double share = chord ? chord_share(track, from, to, chord) : -1;
            const bool ahead = !halves && share >= 0 && share <= HARMONY_SHARE &&
                               chord_share(track, from, to, next.halves[0] | next.halves[1]) == 1;
            if (share >= 0 && (share < HARMONY_SHARE || ahead)) {
                fprintf(stderr, "%s: track %s: bar %d does not fit the harmony (%s): %d%% of it are chord notes%s\n",
                        score_name, track.name.c_str(), (int)index + 1, chords.name.c_str(), (int)(100 * share),
                        ahead ? ", and all of it fits the next bar's" : "");
                exit(1);
            }
            from = to;
        }
    }
}

static void start_track(const std::vector<std::string> &words)
{
    if (words.size() < 2)
        fail("a track needs a name", "");
    const int bar = beats_per_bar * TICKS_PER_QUARTER;
    Track track = {words[1], 0, 0, 100, 64, phrase_bars * bar, {}, 0, 96, TICKS_PER_QUARTER};
    for (size_t at = 2; at < words.size(); at += 2) {
        const std::string &field = words[at];
        if (field == "channel") track.channel = number_after(words, at + 1, 0, 15);
        else if (field == "program") track.program = number_after(words, at + 1, 0, 127);
        else if (field == "volume") track.volume = number_after(words, at + 1, 0, 127);
        else if (field == "pan") track.pan = number_after(words, at + 1, 0, 127);
        else if (field == "phrase") track.phrase = number_after(words, at + 1, 1, 256) * bar;
        else fail("unknown track field", field);
    }
    tracks.push_back(track);
}

// A track's notes may run over many lines (a repeat too), so they are compiled when the track ends.
static std::vector<Token> pending;

static void compile_pending()
{
    size_t at = 0;
    if (!tracks.empty())
        add_tokens(tracks.back(), pending, at, false);
    pending.clear();
}

static void read_score(FILE *file)
{
    char buffer[4096];
    int lines_read = 0;   // compiling a track moves line_number back to its notes' lines
    while (fgets(buffer, sizeof buffer, file)) {
        line_number = ++lines_read;
        std::string line = buffer;
        size_t hash = line.find('#');
        // '#' after a letter is a sharp; a comment starts at a '#' that begins a word.
        while (hash != std::string::npos && hash > 0 && !isspace((unsigned char)line[hash - 1]))
            hash = line.find('#', hash + 1);
        if (hash != std::string::npos)
            line.erase(hash);
        std::vector<std::string> words = split(line);
        if (words.empty())
            continue;
        if (words[0] == "tempo")
            tempo = number_after(words, 1, 20, 400);
        else if (words[0] == "meter" || words[0] == "phrase" || words[0] == "harmony") {
            if (!tracks.empty())
                fail("the header belongs before the first track", words[0]);
            if (words[0] == "meter")
                beats_per_bar = number_after(words, 1, 1, 16);
            else if (words[0] == "phrase")
                phrase_bars = number_after(words, 1, 1, 64);
            else
                add_harmony(words);
        }
        else if (words[0] == "track") {
            compile_pending();
            start_track(words);
        } else if (tracks.empty())
            fail("notes before the first track", words[0]);
        else
            for (const std::string &word : words)
                pending.push_back({word, line_number});
    }
    compile_pending();
    if (tracks.empty())
        fail("no track in the score", "");
}

// ---- writing the MIDI file ----

static void put_variable(std::vector<unsigned char> &out, unsigned value)
{
    unsigned char groups[5];
    int count = 0;
    do {
        groups[count++] = value & 0x7F;
        value >>= 7;
    } while (value);
    while (count > 1)
        out.push_back(groups[--count] | 0x80);
    out.push_back(groups[0]);
}

static void put_be(std::vector<unsigned char> &out, unsigned value, int bytes)
{
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.push_back((value >> shift) & 0xFF);
}

struct TimedMessage { int time, order; unsigned char bytes[3]; };

static void put_track_chunk(std::vector<unsigned char> &file, const std::vector<unsigned char> &body)
{
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    put_be(file, (unsigned)body.size(), 4);
    file.insert(file.end(), body.begin(), body.end());
}

static void put_end_of_track(std::vector<unsigned char> &body, int delta)
{
    put_variable(body, delta);
    body.insert(body.end(), {0xFF, 0x2F, 0x00});
}

static std::vector<unsigned char> conductor_track(int end)
{
    std::vector<unsigned char> body;
    unsigned microseconds = 60000000u / tempo;
    put_variable(body, 0);
    body.insert(body.end(), {0xFF, 0x51, 0x03});
    put_be(body, microseconds, 3);
    put_variable(body, 0);
    body.insert(body.end(), {0xFF, 0x58, 0x04, (unsigned char)beats_per_bar, 2, 24, 8});
    put_end_of_track(body, end);
    return body;
}

static std::vector<unsigned char> note_track(const Track &track, int end)
{
    std::vector<TimedMessage> messages;
    unsigned char channel = (unsigned char)track.channel;
    for (const NoteEvent &note : track.notes) {
        // At one moment a note ends before the next one starts, so a repeated key sounds again.
        messages.push_back({note.start, 1, {(unsigned char)(0x90 | channel), (unsigned char)note.key,
                                            (unsigned char)note.velocity}});
        messages.push_back({note.start + note.length, 0, {(unsigned char)(0x80 | channel),
                                                           (unsigned char)note.key, 0}});
    }
    std::stable_sort(messages.begin(), messages.end(), [](const TimedMessage &a, const TimedMessage &b) {
        return a.time != b.time ? a.time < b.time : a.order < b.order;
    });

    std::vector<unsigned char> body;
    put_variable(body, 0);
    body.insert(body.end(), {0xFF, 0x03, (unsigned char)track.name.size()});
    body.insert(body.end(), track.name.begin(), track.name.end());
    if (track.channel != DRUM_CHANNEL) {
        put_variable(body, 0);
        body.insert(body.end(), {(unsigned char)(0xC0 | channel), (unsigned char)track.program});
    }
    put_variable(body, 0);
    body.insert(body.end(), {(unsigned char)(0xB0 | channel), 7, (unsigned char)track.volume});
    put_variable(body, 0);
    body.insert(body.end(), {(unsigned char)(0xB0 | channel), 10, (unsigned char)track.pan});
    int now = 0;
    for (const TimedMessage &message : messages) {
        put_variable(body, message.time - now);
        body.insert(body.end(), message.bytes, message.bytes + 3);
        now = message.time;
    }
    put_end_of_track(body, end - now);
    return body;
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: make_music SCORE.txt OUT.mid\n");
        return 2;
    }
    score_name = argv[1];
    FILE *in = fopen(argv[1], "r");
    if (!in) {
        fprintf(stderr, "%s: cannot open\n", argv[1]);
        return 1;
    }
    read_score(in);
    fclose(in);

    int end = tracks[0].length;
    for (const Track &track : tracks)
        if (track.length != end) {
            // A looped piece whose parts drift apart sounds wrong from the second pass on.
            fprintf(stderr, "%s: track %s lasts %d sixteenths, track %s %d\n", score_name, track.name.c_str(),
                    track.length / TICKS_PER_SIXTEENTH, tracks[0].name.c_str(), end / TICKS_PER_SIXTEENTH);
            return 1;
        }
    const int phrase = phrase_bars * beats_per_bar * TICKS_PER_QUARTER;
    if (phrase && end % phrase) {
        fprintf(stderr, "%s: the piece lasts %s, not whole phrases of %d bars\n", score_name, in_bars(end).c_str(),
                phrase_bars);
        return 1;
    }

    check_harmony(end);

    std::vector<unsigned char> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    put_be(file, (unsigned)tracks.size() + 1, 2);
    put_be(file, TICKS_PER_QUARTER, 2);
    put_track_chunk(file, conductor_track(end));
    for (const Track &track : tracks)
        put_track_chunk(file, note_track(track, end));

    FILE *out = fopen(argv[2], "wb");
    if (!out || fwrite(file.data(), 1, file.size(), out) != file.size() || fclose(out) != 0) {
        fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}
