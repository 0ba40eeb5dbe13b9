// The board server's answers as the game reads them: every shape it reads, and junk of every kind refused
// with a reason, never trusted.
#include <gtest/gtest.h>

#include "online/answers.h"

// Feeds literal JSON bodies to the answer readers and checks both what they refuse and what they
// leave in the output. The parser and the readers of whole answers share one convention: a null
// return means the text was read, anything else is the reason it was refused, and the result goes
// through the pointer passed last. The error reader instead returns its words directly, and the
// base64 decoder returns a bool. Most cases sit in tables walked by a loop, so a new shape is
// usually one more row.
TEST(Answers, JsonReaderTakesWellFormedTextAndRefusesTheRest)
{
    struct Case { std::string text; bool read; };
    // The text with a NUL inside is built with its length, 5, because a string made from the bare
    // pointer would end at the NUL. The two rows on JSON_MAX_DEPTH pin the limit as inclusive:
    // exactly that many brackets are read, one more is refused. The last row exceeds
    // ANSWER_MAX_BYTES by its two quotes.
    const Case cases[] = {
        {R"({"a": [1, -2.5e3, true, false, null, "x\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00"]})", true},
        {" \n[ ] ", true},
        {"{}", true},
        {"", false},
        {"{", false},
        {"[1,]", false},
        {"{\"a\" 1}", false},
        {"{\"a\": 1} x", false},           // junk after the value
        {"\"tab\there\"", false},          // a control character inside text
        {"\"\\ud800\"", false},            // half a surrogate pair
        {"\"\\x41\"", false},
        {"01", false},
        {"1.", false},
        {"nul", false},
        {std::string("\"a\0b\"", 5), false},
        {"[1e999]", false},                // not a finite number
        {std::string(JSON_MAX_DEPTH + 1, '[') + std::string(JSON_MAX_DEPTH + 1, ']'), false},
        {std::string(JSON_MAX_DEPTH, '[') + std::string(JSON_MAX_DEPTH, ']'), true},
        {std::string(100000, '['), false},   // deep nesting is refused, never followed down
        {"\"" + std::string(ANSWER_MAX_BYTES, 'a') + "\"", false},
    };
    for (const Case &c : cases) {
        JsonValue value;
        // The message is cut to 60 characters because some rows run to 100000 or more.
        EXPECT_EQ(parse_json(c.text, &value) == nullptr, c.read) << c.text.substr(0, 60);
    }
    JsonValue value;
    // Relies on the row with every escape staying first in the table.
    ASSERT_EQ(parse_json(cases[0].text, &value), nullptr);
    const JsonValue &items = *json_member(value, "a");
    ASSERT_EQ(items.items.size(), 6u);
    EXPECT_EQ(items.items[1].number, -2500);
    EXPECT_EQ(items.items[5].text, "x\"\\/\b\f\n\r\t\xc3\xa9\xf0\x9f\x98\x80");
}

TEST(Answers, PlayerAndSubmittedRunAnswers)
{
    PlayerAnswer player;
    // The server may send the id as a number or as text; either way it is kept as text, so 17
    // becomes "17".
    EXPECT_EQ(read_player_answer(R"({"player": 17, "key": "0123456789abcdef0123456789abcdef"})", &player), nullptr);
    EXPECT_EQ(player.player, "17");
    EXPECT_EQ(player.key, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(read_player_answer(R"({"player": "p-9", "key": "q83v/+AAAAAAAAAAAAAAAA=="})", &player), nullptr);
    // Each body breaks one thing: the key is absent, too short or holds a line end, the id is
    // fractional or holds path characters, or the answer is no JSON object at all.
    const char *refused_players[] = {
        R"({"player": 17})",                                         // no key
        R"({"player": 17, "key": "short"})",
        R"({"player": 17, "key": "0123456789abcdef\n0123456789abcdef"})",   // a line end in a settings value
        R"({"player": 1.5, "key": "0123456789abcdef0123456789abcdef"})",
        R"({"player": "../x", "key": "0123456789abcdef0123456789abcdef"})",
        R"([17])",
        "<html>busy</html>",
    };
    for (const char *body : refused_players)
        EXPECT_NE(read_player_answer(body, &player), nullptr) << body;

    std::string run;
    EXPECT_EQ(read_submitted_run(R"({"run": 42, "status": "pending"})", &run), nullptr);
    EXPECT_EQ(run, "42");
    // The status member may be absent; the run id alone is enough.
    EXPECT_EQ(read_submitted_run(R"({"run": "a_b-9"})", &run), nullptr);
    EXPECT_EQ(run, "a_b-9");
    for (const char *body : {R"({"run": "1/../../x"})", R"({"run": -1})", R"({"run": null})", R"({"id": 4})", "42"})
        EXPECT_NE(read_submitted_run(body, &run), nullptr) << body;
}

TEST(Answers, RunStatusesInEveryVerdict)
{
    // The fields after read are compared only when it is true, so the zeros in refused rows are
    // fillers.
    struct Case { const char *body; bool read; int verdict, time_ms, crashes, rank; const char *reason; };
    // Times arrive in hundredths of a second and are kept in milliseconds: 1234 becomes 12340. A
    // missing time or crash count reads as -1 and a missing rank as 0, and out-of-range values end
    // up the same without spoiling the verdict.
    const Case cases[] = {
        {R"({"status": "pending"})", true, RUN_PENDING, -1, -1, 0, ""},
        {R"({"status": "accepted", "time": 1234, "crashes": 2, "rank": 3})", true, RUN_ACCEPTED, 12340, 2, 3, ""},
        {R"({"status": "rejected", "reason": "it does not reach the goal"})", true, RUN_REJECTED, -1, -1, 0,
         "it does not reach the goal"},
        {R"({"status": "rejected"})", true, RUN_REJECTED, -1, -1, 0, "no reason given"},
        {R"({"status": "rejected", "reason": "bad\u0007\u00e9"})", true, RUN_REJECTED, -1, -1, 0, "bad??"},
        {R"({"status": "accepted", "rank": -4, "time": 1e12})", true, RUN_ACCEPTED, -1, -1, 0, ""},   // absurd values unused
        {R"({"status": "won"})", false, 0, 0, 0, 0, ""},
        {R"({"status": 1})", false, 0, 0, 0, 0, ""},
        {R"({})", false, 0, 0, 0, 0, ""},
    };
    for (const Case &c : cases) {
        // Made anew for each row, so a value left by an earlier row cannot satisfy this one.
        RunStatus status;
        SCOPED_TRACE(c.body);
        ASSERT_EQ(read_run_status(c.body, &status) == nullptr, c.read);
        if (!c.read)
            continue;
        EXPECT_EQ(status.verdict, c.verdict);
        EXPECT_EQ(status.time_ms, c.time_ms);
        EXPECT_EQ(status.crashes, c.crashes);
        EXPECT_EQ(status.rank, c.rank);
        EXPECT_EQ(status.reason, c.reason);
    }
}

// A well-formed cave id, accepted by both the board reader and the shared cave reader.
static const std::string CAVE = std::string(64, 'a');

TEST(Answers, BoardsWithTheirEntriesAndThePlayersPlace)
{
    Board board;
    // The raw string is closed and reopened around CAVE to splice it in. The "below" array
    // deliberately lists rank 6 before rank 5, so the order checked further down has to come from
    // sorting.
    const std::string body = R"({"cave": ")" + CAVE + R"(", "entries": [
        {"rank": 1, "name": "Ada", "time": 1612, "crashes": 0, "run": 7, "at": "2026-12-14T10:00:00Z"},
        {"rank": 2, "name": "B\u00f6b\n", "time": 1700, "crashes": 1, "run": "r8", "at": "x"}],
        "you": {"rank": 5, "above": [{"rank": 4, "name": "D", "time": 1800, "crashes": 0, "run": 3}],
                "entry": {"rank": 5}, "below": [{"rank": 6, "name": "F", "time": 1900, "crashes": 2, "run": 9},
                                                {"rank": 5, "name": "Me", "time": 1850, "crashes": 0, "run": 4}]}})";
    ASSERT_EQ(read_board(body, &board), nullptr);
    EXPECT_EQ(board.cave, CAVE);
    ASSERT_EQ(board.entries.size(), 2u);
    EXPECT_EQ(board.entries[0].name, "Ada");
    EXPECT_EQ(board.entries[0].time_ms, 16120);
    EXPECT_EQ(board.entries[0].run_id, "7");
    EXPECT_EQ(board.entries[1].name, "B?b?");   // shown as the game's font can: no control characters
    EXPECT_EQ(board.your_rank, 5);
    // One entry from "above" and two from "below"; the "entry" object, which carries only a rank,
    // adds none.
    ASSERT_EQ(board.around_you.size(), 3u);
    EXPECT_EQ(board.around_you[0].rank, 4);     // in rank order, whatever arrays held them
    EXPECT_EQ(board.around_you[1].name, "Me");
    EXPECT_EQ(board.around_you[2].rank, 6);

    // The same board is reused, so this also shows that the two entries and the rank 5 of the
    // previous answer are cleared.
    ASSERT_EQ(read_board(R"({"entries": []})", &board), nullptr);   // an empty board; no "you" without a key
    EXPECT_TRUE(board.entries.empty());
    EXPECT_EQ(board.your_rank, 0);

    std::string many = R"({"entries": [)";
    for (int i = 1; i <= 150; i++)
        many += (i > 1 ? "," : "") + std::string(R"({"rank": )") + std::to_string(i) + R"(, "name": "n", "time": 100, "crashes": 0})";
    // An overlong list is cut, not refused. These entries also carry no "run", which is allowed
    // and leaves the run id empty.
    ASSERT_EQ(read_board(many + "]}", &board), nullptr);
    EXPECT_EQ(board.entries.size(), (size_t)BOARD_MAX_ENTRIES);   // never more than a board holds
    EXPECT_TRUE(board.entries[0].run_id.empty());

    // A single bad entry refuses the whole answer instead of being dropped from the list.
    const char *refused[] = {
        R"({"entries": [{"rank": 1, "name": "A", "time": 0, "crashes": 0}]})",    // no time
        R"({"entries": [{"rank": 0, "name": "A", "time": 5, "crashes": 0}]})",
        R"({"entries": [{"rank": 1, "name": 5, "time": 5, "crashes": 0}]})",
        R"({"entries": [{"rank": 1, "name": "A", "time": 5}]})",
        R"({"entries": {}})",
        R"({"cave": "x"})",
        R"({"entries": [1]})",
    };
    for (const char *bad : refused)
        EXPECT_NE(read_board(bad, &board), nullptr) << bad;
}

TEST(Answers, SharedCaveListsAndFiles)
{
    std::vector<SharedCave> caves;
    ASSERT_EQ(read_shared_caves(R"({"caves": [{"cave": ")" + CAVE + R"(", "name": "Loop", "sharer": "Ada", "entries": 3}]})",
                                &caves), nullptr);
    ASSERT_EQ(caves.size(), 1u);
    EXPECT_EQ(caves[0].name, "Loop");
    EXPECT_EQ(caves[0].entries, 3);
    // A bare array is read too, with "id" in place of "cave" and without a sharer or an entry
    // count.
    EXPECT_EQ(read_shared_caves(R"([{"id": ")" + CAVE + R"(", "name": "x"}])", &caves), nullptr);
    EXPECT_NE(read_shared_caves(R"({"caves": [{"cave": "../../etc", "name": "x"}]})", &caves), nullptr);
    EXPECT_NE(read_shared_caves(R"({"caves": 3})", &caves), nullptr);

    CaveFiles files;
    // The level holds a NUL and a byte above 127, which JSON text cannot carry as they are, hence
    // base64. The explicit length keeps the bytes after the NUL.
    const std::string level = base64_encode(std::string("\x01\x02\x00\xff", 4)), run = base64_encode("run");
    // This source has spaces and line ends, so it cannot be base64 and is kept as plain text.
    ASSERT_EQ(read_cave_files(R"({"level": ")" + level + R"(", "source": "tileset 0\nend\n", "par": "par 1 2 3",
                                  "run": ")" + run + R"("})", &files), nullptr);
    EXPECT_EQ(files.level, std::string("\x01\x02\x00\xff", 4));
    EXPECT_EQ(files.source, "tileset 0\nend\n");
    EXPECT_EQ(files.run, "run");
    ASSERT_EQ(read_cave_files(R"({"level": ")" + level + R"(", "source": ")" + base64_encode("a b\n") + R"(", "par": "",
                                  "run": ")" + run + R"("})", &files), nullptr);
    EXPECT_EQ(files.source, "a b\n");   // base64 text is taken as the file it encodes
    // Unlike the source, the level has no plain form: text that is not base64 refuses the answer.
    EXPECT_NE(read_cave_files(R"({"level": "!!", "source": "", "par": "", "run": ")" + run + R"("})", &files), nullptr);
    EXPECT_NE(read_cave_files(R"({"level": ")" + level + R"("})", &files), nullptr);
}

TEST(Answers, ErrorsInWordsAndEncodings)
{
    EXPECT_EQ(read_error(422, R"({"error": "the run does not reach the goal"})"), "the run does not reach the goal");
    // A body that is not JSON falls back to the status number.
    EXPECT_EQ(read_error(502, "<html>Bad gateway</html>"), "the server answered 502");
    // The server's words are cut to 120 characters.
    EXPECT_EQ(read_error(400, R"({"error": ")" + std::string(500, 'x') + "\"}").size(), 120u);

    // Lengths 0 to 4 cover every padding: one byte over a group of three ends in two equals signs,
    // two bytes in one, and a full group in none.
    for (const std::string &bytes : {std::string(), std::string("a"), std::string("ab"), std::string("abc"),
                                    std::string("\0\xff\x10\x80", 4)}) {
        std::string back;
        ASSERT_TRUE(base64_decode(base64_encode(bytes), &back, 100));
        EXPECT_EQ(back, bytes);
    }
    std::string out;
    EXPECT_EQ(base64_encode("abcd"), "YWJjZA==");
    // In turn: padding too short, padding in the middle, a line end, nothing but padding, and data
    // after the padding.
    for (const char *bad : {"YWJjZA=", "YW=jZA==", "YWJj\nZA==", "====", "YWJjZA=a"})
        EXPECT_FALSE(base64_decode(bad, &out, 100)) << bad;
    EXPECT_FALSE(base64_decode("YWJjZA==", &out, 3));   // longer than asked for

    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(json_quoted("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\u000a\\u0001\"");
    EXPECT_TRUE(valid_board_name("Ada L. 2_-"));
    // Spaces are allowed, as the name above shows, so it is the length of 17 that refuses this
    // one.
    EXPECT_FALSE(valid_board_name("seventeen letters"));
    EXPECT_FALSE(valid_board_name("a/b"));
}
