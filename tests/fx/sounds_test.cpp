// Sound effects are taken only from entries the loaded data file has, and only while sound is on.
#include <allegro.h>
#include <gtest/gtest.h>

#include "fx/sounds.h"
#include "shell/datafile.h"
#include "shell/settings.h"

TEST(SoundEffects, AnOlderDataFileWithoutTheEffectsIsNeverReadPastItsEnd)
{
    SAMPLE *sample = create_sample(16, FALSE, 22050, 10);
    BITMAP *picture = create_bitmap(4, 4);
    // An older file: entries 0..20 and its end marker, then memory that is not part of it.
    DATAFILE older[DATA_EFFECT_END + 1] = {};
    older[DATA_EXPLOSION] = DATAFILE{sample, DAT_SAMPLE, 0, nullptr};
    older[DATA_ENTRY_COUNT].type = DAT_END;
    for (int entry = DATA_ENTRY_COUNT + 1; entry <= DATA_EFFECT_END; entry++)
        older[entry] = DATAFILE{sample, DAT_SAMPLE, 0, nullptr};   // beyond the end: must not be used
    // A newer file whose effect entries hold a sample, a picture, and an end.
    DATAFILE newer[DATA_EFFECT_END + 1] = {};
    newer[DATA_TOUCHDOWN] = DATAFILE{sample, DAT_SAMPLE, 0, nullptr};
    newer[DATA_REFUEL_TICK] = DATAFILE{picture, DAT_BITMAP, 0, nullptr};
    newer[DATA_EFFECT_END].type = DAT_END;

    DATAFILE *saved = GameData;
    GameData = older;
    EXPECT_EQ(effect_sample(DATA_EXPLOSION), sample);
    for (int entry = DATA_TOUCHDOWN; entry < DATA_EFFECT_END; entry++) {
        EXPECT_EQ(effect_sample(entry), nullptr) << "entry " << entry;
        play_effect(entry);   // nothing to play, and no read past the end
    }
    GameData = newer;
    EXPECT_EQ(effect_sample(DATA_TOUCHDOWN), sample);
    EXPECT_EQ(effect_sample(DATA_REFUEL_TICK), nullptr) << "not a sample";
    EXPECT_EQ(effect_sample(-1), nullptr);
    EXPECT_EQ(effect_sample(DATA_EFFECT_END + 5), nullptr);
    GameData = nullptr;
    EXPECT_EQ(effect_sample(DATA_TOUCHDOWN), nullptr);
    GameData = saved;
    destroy_sample(sample);
    destroy_bitmap(picture);
}
