// sounds.cpp -- one-shot sound effects, played only from entries the loaded data file really has.
#include "fx/sounds.h"

#include <allegro.h>

#include "shell/datafile.h"
#include "shell/settings.h"

// An older data.dat ends before the effects: the entries are counted up to the end marker, so no
// lookup reads past it. Effects are rare, a few a second at most, so counting each time is cheap.
static int entries_in(DATAFILE *data)
{
    int count = 0;
    while (data[count].type != DAT_END)
        count++;
    return count;
}

SAMPLE *effect_sample(int entry)
{
    if (!GameData || entry < 0 || entry >= entries_in(GameData) || GameData[entry].type != DAT_SAMPLE)
        return nullptr;
    return (SAMPLE *)GameData[entry].dat;
}

void play_effect(int entry, int pan)
{
    if (!sound_on)
        return;
    if (SAMPLE *sample = effect_sample(entry))
        play_sample(sample, effect_volume, pan, 1000, FALSE);
}
