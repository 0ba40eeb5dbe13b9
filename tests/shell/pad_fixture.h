// pad_fixture.h -- a gamepad without a device: the library's joystick state filled in by hand (no driver
// is installed in the tests, so poll_joystick leaves it alone), the default mapping from empty settings.
#pragma once

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>

#include "shell/joystick.h"

enum { PAD_BUTTONS = 12 };

// One pad with one two-axis stick; stick and buttons at rest.
inline void plug_in_pad()
{
    std::memset(&joy[0], 0, sizeof joy[0]);
    num_joysticks = 1;
    joy[0].num_sticks = 1;
    joy[0].num_buttons = PAD_BUTTONS;
    joy[0].stick[0].num_axis = 2;
    joy[0].stick[0].flags = JOYFLAG_ANALOGUE | JOYFLAG_SIGNED;
}

inline void unplug_pad()
{
    std::memset(&joy[0], 0, sizeof joy[0]);
    num_joysticks = 0;
}

// x and y as the library gives them: -128 left or up .. 128 right or down.
inline void set_stick(int x, int y)
{
    joy[0].stick[0].axis[0].pos = x;
    joy[0].stick[0].axis[1].pos = y;
}

inline void set_button(int button, int down) { joy[0].button[button].b = down; }

// A plugged-in pad at rest under the default mapping; a reading at rest clears what earlier tests left.
inline void begin_pad_test()
{
    push_config_state();
    use_settings_text("", 0);
    read_pad_mapping();
    plug_in_pad();
    poll_pad();
}

inline void end_pad_test()
{
    unplug_pad();
    poll_pad();
    pop_config_state();
}

class PadTest : public testing::Test {
protected:
    void SetUp() override { begin_pad_test(); }
    void TearDown() override { end_pad_test(); }
};
