// motion.h -- the ship's motion under gravity and thrust, collision, touchdown, pads and the wreck.
#pragma once

enum Pad { PAD_SLOW = 14, PAD_MEDIUM = 15, PAD_FAST = 16, PAD_INSTANT = 17, PAD_GOAL = 18 };

extern int thrust_playing;        // the looping thrust sample is on

void update_ship();               // second step of every game frame
void destroy_ship();
void stop_thrust_sound();         // also when a game ends, so no engine roars over the main menu
int ship_pan();                   // the ship's screen position as a sample pan, 0..255
