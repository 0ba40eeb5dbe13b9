// The packed file format made and read in memory, against the library's own packer and unpacker.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "shell/packed.h"

static std::string file_bytes(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// What the library writes for these contents with pack_fopen(path, "wp").
static std::string library_packed(const std::string &plain)
{
    char path[] = "/tmp/vorlake-packed-XXXXXX";
    const int file = mkstemp(path);
    close(file);
    packfile_password(nullptr);
    PACKFILE *packed = pack_fopen(path, "wp");
    EXPECT_NE(packed, nullptr);
    if (!plain.empty())
        pack_fwrite(plain.data(), (long)plain.size(), packed);
    pack_fclose(packed);
    const std::string bytes = file_bytes(path);
    remove(path);
    return bytes;
}

// What the library reads back from a packed file.
static std::string library_unpacked(const std::string &path)
{
    PACKFILE *packed = pack_fopen(path.c_str(), "rp");
    EXPECT_NE(packed, nullptr) << path;
    std::string plain;
    for (int c; packed && (c = pack_getc(packed)) != EOF;)
        plain += (char)c;
    if (packed)
        pack_fclose(packed);
    return plain;
}

// Byte for byte the library's own file, so a cave saved from memory is the file the level maker writes;
// contents chosen for the coder's edges: nothing, one byte, long repeats, matches across the window.
TEST(PackedFiles, PackedInMemoryIsTheLibrarysFileAndReadsBack)
{
    std::string noise;
    unsigned seed = 12345;
    for (int i = 0; i < 50000; i++) {
        seed = seed * 1103515245u + 12345u;
        noise += (char)((seed >> 16) % 7 == 0 ? 'a' : (seed >> 8) & 0xff);
    }
    std::string level = file_bytes(std::string(GAME_DIR) + "/level05.vk");
    const std::string plains[] = {"", "x", std::string(10000, '\0'), std::string(4113, 'q') + "tail", noise,
                                  noise.substr(0, 4096) + noise.substr(0, 4096) + noise.substr(100, 5000),
                                  library_unpacked(std::string(GAME_DIR) + "/level05.vk")};
    for (const std::string &plain : plains) {
        SCOPED_TRACE(plain.size());
        const std::string packed = pack_file_bytes(plain);
        EXPECT_TRUE(packed == library_packed(plain));
        std::string back;
        ASSERT_TRUE(unpack_file_bytes(packed, &back, plain.size()));
        EXPECT_TRUE(back == plain);
        if (!plain.empty())
            EXPECT_FALSE(unpack_file_bytes(packed, &back, plain.size() - 1)) << "more than the limit unpacks";
    }
    EXPECT_TRUE(pack_file_bytes(plains[6]) == level) << "the campaign's level file, remade";
    std::string back;
    EXPECT_FALSE(unpack_file_bytes("not a packed file", &back, 100));
    EXPECT_TRUE(unpack_file_bytes(std::string("slh.") + "stored", &back, 100));
    EXPECT_EQ(back, "stored");
}
