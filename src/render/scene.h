// scene.h -- one game frame: camera, stars, tile layers, the ship or its tumbling wreck, the HUD.
#pragma once

#include "shell/display.h"

struct DebrisPiece {
    float x, y;        // level position of the sprite's top-left corner
    float direction;   // angle of flight, 256 to the turn
    float angle;       // current rotation
    float spin;        // rotation per 10 ms
};

enum { DEBRIS_COUNT = 8 };

// Ships flown beside the player's, such as the ghost of a kept run: level positions of their boxes
// top-left corners, drawn see-through under the player's ship.
struct ShipPosition { float x, y; };
enum { GHOST_SHIPS_MAX = 1 };
extern ShipPosition ghost_ships[GHOST_SHIPS_MAX];
extern int ghost_ship_count;

extern float camera_x, camera_y;   // level position of the screen's top-left pixel
extern DebrisPiece (&debris)[DEBRIS_COUNT];   // the flown ship's wreck (game/ship_flight.h)

void draw_scene();          // advances the clock, then draws; the backdrop of every menu over the game
void draw_scene_picture();  // the same without the clock, for the game loop that has measured already
void update_camera();
void draw_tile_layers();
// The parallax sky and the tile layers are kept between frames while nothing they are made of changes
// (the camera above all); false draws them afresh every frame, as the plain calls do.
extern bool keep_view;
void forget_kept_view();   // the next frame draws them afresh, then keeps them again

// A flying frame over the kept sky and rock notes where it drew over them: the next frame puts the kept
// picture back only there, and its present looks only there and at the HUD. Everything drawn over the
// scene marks its rectangle (screen pixels); outside such a frame marking does nothing.
extern bool marking_drawn;     // while such a frame is drawn
extern DamageMask drawn_now;   // where it drew
inline void mark_drawn(int x, int y, int w, int h)
{
    if (marking_drawn)
        mark_damage(&drawn_now, x, y, w, h);
}
// Where the frame just drawn may differ from the one before it (what it drew and what the one before drew):
// false when it may differ anywhere (the view changed, the trail broke).
bool game_frame_changes(DamageMask *changed);
// The game loop's present of the frame just drawn: within those marks, else the whole picture compared.
void present_game_frame();
