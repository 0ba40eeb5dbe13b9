// The board's encodings: what a request may carry and what a reply or the page shows.
#include <gtest/gtest.h>

#include "board/board_codec.h"

// Pins down the text formats and checks the board relies on: hashes, base64, JSON, player names,
// keys and HTML escaping. Each test calls the codec's functions directly and shares no state with
// the others. Known vectors and round trips cover the accepted forms, and lists of bad input fix
// what must be refused.
TEST(CodecTest, Sha256MatchesTheStandardsVectors)
{
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(sha256_hex(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    EXPECT_TRUE(is_sha256_hex(sha256_hex("x")));
    EXPECT_FALSE(is_sha256_hex(std::string(64, 'A')));
    EXPECT_FALSE(is_sha256_hex(std::string(63, 'a')));
}

TEST(CodecTest, Base64RoundTripsAndRefusesOtherText)
{
    std::string all;
    for (int i = 0; i < 256; i++)
        all += (char)i;
    // Covers each remainder by three, and so each form of padding: 255 bytes fill whole groups,
    // while 256 leave one byte over.
    for (size_t size : {0, 1, 2, 3, 4, 255, 256}) {
        std::string back;
        ASSERT_TRUE(base64_decode(base64_encode(all.substr(0, size)), &back));
        EXPECT_EQ(back, all.substr(0, size));
    }
    std::string bytes;
    // The last two have proper padding but stray bits: "QQ==" is one byte, while the R in "QR=="
    // sets bits that belong to no byte. Refusing them leaves one spelling for each value.
    for (const char *bad : {"abc", "ab=c", "a===", "ab==ab==", "ab\n=", "a-b_", "====", "QQ=A", "QR==", "QUJ="})
        EXPECT_FALSE(base64_decode(bad, &bytes)) << bad;
}

TEST(CodecTest, JsonObjectsAreReadWholeOrNotAtAll)
{
    std::map<std::string, std::string> fields;
    ASSERT_TRUE(parse_json_object(" {\"name\" : \"A\\u00e9\\ud83d\\ude80\\n\\\"\", \"n\": 5, \"ok\": true} ", &fields));
    EXPECT_EQ(fields["name"], "A\xc3\xa9\xf0\x9f\x9a\x80\n\"");
    EXPECT_EQ(fields.count("n"), 0u);   // no text
    EXPECT_TRUE(parse_json_object("{}", &fields));
    // Besides broken syntax this covers repeated keys, even when the first value is a number, lone
    // surrogates, raw control bytes, nested objects and the overlong form c0 80.
    for (const char *bad : {"", "[]", "{", "{\"a\": \"b\"", "{\"a\": \"b\",}", "{\"a\": \"b\"} x", "{\"a\" \"b\"}",
                            "{\"a\": \"b\", \"a\": \"c\"}", "{\"a\": 1, \"a\": \"c\"}", "{\"a\": \"\\ud800\"}",
                            "{\"a\": \"\\udc00x\"}", "{\"a\": \"\x01\"}", "{\"a\": \"\xff\"}", "{\"a\": \"\\x\"}",
                            "{\"a\": {\"b\": 1}}", "{\"a\": }", "{\"a\": \"\xc0\x80\"}"})
        EXPECT_FALSE(parse_json_object(bad, &fields)) << bad;
}

TEST(CodecTest, JsonTextIsEscaped)
{
    EXPECT_EQ(json_string("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\u000a\\u0001\"");
    // A byte that is not UTF-8 becomes the replacement character, so the output is still valid
    // JSON.
    EXPECT_EQ(json_string("\xff"), "\"\\ufffd\"");
    EXPECT_EQ(json_string("\xc3\xa9"), "\"\xc3\xa9\"");
}

TEST(CodecTest, PlayerNames)
{
    struct Case { const char *name; bool valid; };
    // Sixteen characters pass and seventeen fail; "sixteen letters!" has the right length and
    // fails for its last character.
    const Case cases[] = {
        {"Ada", true}, {"a", true}, {"sixteen letters!", false}, {"sixteen letters.", true},
        {"seventeen letters", false}, {"J\xc3\xb6rg", true}, {"\xce\x91\xce\xbb\xcf\x86\xce\xb1", true},
        {"\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd", true}, {"x_y-z.0", true}, {"", false}, {" a", false}, {"a ", false},
        {"a  b", false}, {"a b", true}, {"a\tb", false}, {"a\nb", false}, {"<b>", false}, {"a&b", false},
        {"a\xe2\x80\xae" "b", false},   // right-to-left override
        {"a\xe2\x80\x8b", false},    // zero-width space
        {"a\xc3\x97", false},        // the multiplication sign
        {"\xc3", false}, {"\xe2\x82", false}, {"xxxxxxxxxxxxxxxx", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(valid_player_name(c.name), c.valid) << c.name;
    EXPECT_EQ(name_key("AdA"), name_key("ada"));
}

TEST(CodecTest, KeysAreRandomAndComparedWhole)
{
    const std::string a = new_player_key(), b = new_player_key();
    EXPECT_EQ(a.size(), 64u);
    EXPECT_TRUE(is_sha256_hex(a));
    EXPECT_NE(a, b);
    EXPECT_TRUE(same_secret(a, a));
    EXPECT_FALSE(same_secret(a, b));
    // A matching beginning is not enough: the first 63 of 64 characters must fail.
    EXPECT_FALSE(same_secret(a, a.substr(0, 63)));
    EXPECT_EQ(html_escape("<a href=\"x\">&'"), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;");
}
