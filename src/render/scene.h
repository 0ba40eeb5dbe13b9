// scene.h -- one game frame: camera, stars, tile layers, the ship or its tumbling wreck, the HUD.
#pragma once

struct DebrisPiece {
    float x, y;        // level position of the sprite's top-left corner
    float direction;   // angle of flight, 256 to the turn
    float angle;       // current rotation
    float spin;        // rotation per 10 ms
};

enum { DEBRIS_COUNT = 8 };

extern float camera_x, camera_y;   // level position of the screen's top-left pixel
extern DebrisPiece debris[DEBRIS_COUNT];

void draw_scene();          // also the backdrop of every menu opened over the game
void update_camera();
void draw_tile_layers();
