// data_art.h -- the data maker's shared kit: the game palette plan, colour ramps, noise and the pictures' makers.
#pragma once

#include <allegro.h>

#include <initializer_list>
#include <vector>

// Game palette plan (entry 18). Everything the program and the art rely on stands at a fixed index.
enum GameColour {
    COLOUR_BLACK = 0,          // also the mask colour of every sprite and tile
    COLOUR_HUD = 1,            // gauge needles and HUD text; also a pale star
    STAR_FIRST = 2,            // 2..14 dim greys, blues and whites for the stars
    COLOUR_WHITE = 15,         // ordinary text and the brightest star
    COLOUR_HIGHLIGHT = 16,     // highlighted text (yellow)
    LIGHT_RED = 17,            // pad and sign lamps
    LIGHT_AMBER = 18,
    LIGHT_GREEN = 19,
    LIGHT_CYAN = 20,
    LAMP_OFF = 21,             // dark lamp glass
    SIGN_GLOW = 22,            // the soft green of the helping signs
    COLOUR_SEPARATOR = 23,     // tileset grid lines, never inside a tile
    GAUGE_STRIP = 24,
    GAUGE_SAFE = 25,
    GAUGE_UNSAFE = 26,
    HEAT_BAR = 27,
    HEAT_REST = 28,
    FUEL_BAR = 29,
    FUEL_REST = 30,
    ROCK_FIRST = 31, ROCK_SHADES = 10,    // 31..40 cave rock, dark to light
    MOSS_FIRST = 41, MOSS_SHADES = 4,     // 41..44
    METAL_FIRST = 45, METAL_SHADES = 6,   // 45..50 blue-grey steel
    HULL_FIRST = 51, HULL_SHADES = 4,     // 51..54 the ship's orange paint
    GLASS_FIRST = 55, GLASS_SHADES = 3,   // 55..57 canopy and lamp glass
    WALL_FIRST = 58, WALL_SHADES = 4,     // 58..61 dim background wall
    FOG_FIRST = 62, FOG_SHADES = 2,       // 62..63 pale fog
    PARTICLE_FIRST = 64,       // 64..255: the age ramp of sparks, flames and smoke
};

struct Ramp { int first, count; };
constexpr Ramp ROCK_RAMP = {ROCK_FIRST, ROCK_SHADES};
constexpr Ramp MOSS_RAMP = {MOSS_FIRST, MOSS_SHADES};
constexpr Ramp METAL_RAMP = {METAL_FIRST, METAL_SHADES};
constexpr Ramp HULL_RAMP = {HULL_FIRST, HULL_SHADES};
constexpr Ramp GLASS_RAMP = {GLASS_FIRST, GLASS_SHADES};
constexpr Ramp WALL_RAMP = {WALL_FIRST, WALL_SHADES};
constexpr Ramp FOG_RAMP = {FOG_FIRST, FOG_SHADES};

extern PALETTE game_palette;

void make_game_palette();
// Shade 0..1 along a ramp, ordered-dithered by pixel position so gradients stay smooth.
int ramp_colour(Ramp ramp, float shade, int x, int y);
float bayer_threshold(int x, int y);   // 0..1, 4 x 4 ordered pattern
// Nearest game-palette index (never 0 or the separator) to a 0..1 RGB colour.
int nearest_colour(float r, float g, float b);
int nearest_colour_dithered(float r, float g, float b, int x, int y);

// Value noise, smooth, in 0..1; wraps every `period` units so tiles join seamlessly.
float periodic_noise(float x, float y, int period, int seed);
float fractal_noise(float x, float y, int period, int seed, int octaves);
unsigned hash3(int x, int y, int seed);
float clampf(float v, float lo, float hi);
float smoothstep(float a, float b, float v);

// Full-colour drawing for the larger pictures, reduced to a palette at the end.
struct Colour { float r, g, b; };

// A ladder of game-palette entries from dark to light that need not stand side by side in the palette:
// the palette is full, so a material's colours are the nearest entries the other pictures already use.
struct Shades { int count; int index[16]; };
Shades shades_of(Ramp ramp);
// The nearest game colours along the line through `keys` (0..1 RGB), ordered by lightness, repeats dropped.
Shades shades_through(std::initializer_list<Colour> keys, int steps);
int shade_colour(const Shades &shades, float shade, int x, int y);   // as ramp_colour
struct Canvas {
    int w, h;
    std::vector<Colour> pixel;
    std::vector<float> alpha;   // coverage; below one half a game sprite's pixel stays transparent
};
Canvas new_canvas(int w, int h);
void paint(Canvas &canvas, int x, int y, Colour colour, float amount);   // blends and raises coverage
void add_light(Canvas &canvas, int x, int y, Colour colour, float amount);
Colour mix(Colour a, Colour b, float t);
Colour palette_colour(const RGB *palette, int index);
// Each pixel becomes its nearest game colour, ordered-dithered; low coverage becomes transparent.
BITMAP *canvas_to_game_bitmap(const Canvas &canvas);

// Coverage 0..1 of a text line rendered with a TrueType font; w and h receive the mask's size.
std::vector<float> text_mask(const char *font_path, int pixel_size, const char *text, int letter_spacing,
                             int &w, int &h);

// The ship, in its 33 x 27 collision box: shared by the collision picture and the two sprites.
constexpr int SHIP_W = 33, SHIP_H = 27;
constexpr int SHIP_UPPER_Y = 12;   // the sprite over the flames is drawn 12 pixels lower
BITMAP *draw_ship_composite(bool hull, bool legs);   // the box-sized ship, the chosen parts only

// One maker per picture; each returns a new 8-bit bitmap in the game palette (the intro in its own).
BITMAP *draw_title_picture(const char *font_folder);
BITMAP *draw_selection_marker();
BITMAP *draw_debris(int piece);                     // pieces 0..5: entries 2..7
BITMAP *draw_intro_picture(PALETTE intro_palette);
BITMAP *draw_ship_collision();
BITMAP *draw_ship_lower();
BITMAP *draw_ship_upper();
// Tileset n (0 cave rock, 1 ice, 2 basalt, 3 old mine): one slot layout, one rock silhouette per slot.
enum { TILESET_MATERIALS = 4 };
BITMAP *draw_tileset(int material);
BITMAP *draw_font_image(const char *font_path, int pixel_size);

// Sounds, 16-bit mono WAV files.
void write_explosion_sound(const char *path);
void write_thrust_sound(const char *path);
void write_touchdown_sound(const char *path);
void write_refuel_tick_sound(const char *path);
void write_goal_sound(const char *path);
void write_warning_beep_sound(const char *path);
void write_menu_move_sound(const char *path);
void write_menu_choice_sound(const char *path);
