// cave_routes.cpp -- the campaign's routes, waypoint by waypoint.
#include "pilot/cave_routes.h"

#include "fx/particles.h"
#include "game/flow.h"
#include "shell/clock.h"

// Holds each cave's flight plan as data and resets the game's globals for a try. fly_try hands a
// route's level to start_cave, then the pilot works through the legs in order, 32 units to a cell:
// land(19.5f, 8) is aimed at (624, 256). Every route ends on a landing, and each landing closes
// one measured segment, so adding one renumbers those after it. A point given twice, as fly(21,
// 17.5f) in cave 7, leaves the human pilot no onward distance to carry, so it brakes there.
// `dropped` counts legs from nought, waits included: 13 in cave 7 is fly(5, 10.5f).
const CaveRoute routes[route_count] = {
    {1, 0, {fly(14, 4), fly(19, 6.5f, 0.6f), land(19.5f, 8)}},
    {2, 1, {fly(6, 9.5f, 0.6f, 8), fly(22, 9.5f, 0.8f, 12), fly(27, 6.5f, 0.8f), fly(28, 6.5f, 0.5f, 6), land(28, 8), wait(600),
         fly(31, 6), fly(35.5f, 11, 0.6f, 10), land(35.5f, 14)}},
    {3, 0, {fly(15, 25.5f, 0.6f, 4), land(15, 29), wait(600), fly(15, 10, 0.7f, 10), fly(10.5f, 9, 0.6f), land(10.5f, 12)}},
    {4, 1, {fly(12, 7, 1.2f, 24), fly(21, 6, 1.2f, 24), fly(28, 8, 0.8f, 10), land(28, 10), wait(650),
         fly(35, 8, 1.2f, 24), fly(44, 8, 0.8f, 10), land(44, 10), wait(650),
         fly(52.5f, 6, 1.2f, 24), fly(60, 8, 0.8f, 10), land(60, 10), wait(650),
         fly(66.5f, 8.3f, 1.2f, 24), fly(79.5f, 8, 0.8f, 10), land(79.5f, 10)}},
    {5, 1, {fly(7.5f, 12, 0.6f, 8), fly(8, 19.5f, 0.5f, 6), fly(16, 20, 0.6f, 6), land(16, 22), wait(1600),
         fly(37, 19.5f, 1.0f, 16), fly(39, 20.3f, 0.5f, 6), land(39, 22), wait(700), fly(44.8f, 19, 0.8f, 6), fly(45, 20, 0.4f, 3),
         fly(45, 28.5f, 0.5f, 6), fly(42, 29, 0.5f, 6), land(42, 31), wait(10), fly(45, 28.5f, 0.5f, 4),
         fly(45, 20, 0.6f, 6), fly(39, 20.3f, 0.5f, 6), land(39, 22), wait(700),
         fly(45, 18, 0.6f, 8), fly(55, 13.5f, 1.0f, 12), fly(64.5f, 14, 0.6f, 8), land(64.5f, 16)}},
    {6, FIRST_LANDING, {fly(11.5f, 78, 0.6f, 8), fly(11.5f, 61, 0.8f, 8), fly(15, 61, 0.5f, 6), land(15, 63), wait(400),
         fly(11.5f, 61, 0.5f, 6), fly(11.5f, 48, 1.5f, 12), fly(18, 48, 0.6f, 6), land(18, 50), wait(2000),
         fly(17.5f, 32, 0.8f, 8), fly(14, 32, 0.5f, 6), land(14, 34), wait(400),
         fly(17.5f, 32, 0.5f, 6), fly(17.5f, 20, 1.5f, 12), fly(12, 20, 0.6f, 6), land(12, 22), wait(800), fly(7.5f, 19.5f, 0.8f, 10), fly(7.5f, 12, 0.8f, 8),
         fly(11, 12, 0.5f, 6), land(11, 14), wait(400), fly(7.5f, 12, 0.5f, 6), fly(7.5f, 5.5f, 1.2f, 10), fly(18.5f, 6, 0.8f, 8),
         land(18.5f, 8)}},
    {7, 13, {fly(8, 3.5f, 0.6f, 8), fly(17, 4, 0.8f, 8), land(17, 6), wait(700),
         fly(21, 4, 0.6f, 6), fly(21, 4.5f, 0.5f, 6), fly(21, 11, 0.5f, 8), fly(17, 11, 0.5f, 6), land(17, 13), wait(800),
         fly(9, 11, 0.8f, 8), land(9, 13), wait(1200), fly(5, 10.5f, 0.6f, 6), fly(5, 17.5f, 0.5f, 8),
         fly(13, 18, 0.8f, 6), land(13, 20), wait(1000), fly(21, 17.5f, 1.0f, 12), fly(21, 17.5f, 0.4f, 4),
         fly(21, 24.5f, 0.6f, 6), fly(15, 25, 1.0f, 6), land(15, 27), wait(400), fly(5, 24.5f, 0.6f, 12),
         fly(5, 24.5f, 0.4f, 4), fly(5, 34, 0.6f, 6), land(5, 36), wait(700), fly(20.5f, 34, 0.8f, 8), land(20.5f, 36)}},
    {8, FIRST_LANDING, {fly(10, 4.5f, 0.6f, 8), fly(15, 5, 0.8f, 6), fly(15, 10, 0.6f, 6), fly(11, 10, 0.5f, 6), land(11, 12),
         wait(400), fly(15, 10, 0.5f, 6), fly(15, 21.5f, 0.8f, 6), fly(20, 22, 0.5f, 6), land(20, 24), wait(500),
         fly(15.5f, 22, 0.5f, 4), fly(15.5f, 33.5f, 0.6f, 6), fly(18, 33.5f, 0.4f, 4), land(18, 35), wait(400),
         fly(15.5f, 33.5f, 0.4f, 4), fly(15.5f, 44, 0.6f, 6), land(15, 49), wait(1000), fly(21, 46, 0.6f, 4), fly(21, 57.5f, 0.6f, 6),
         fly(23, 57.5f, 0.4f, 4), land(23, 59), wait(400), fly(21, 57.5f, 0.4f, 4), fly(21, 71, 0.6f, 6), land(21, 75),
         wait(1000), fly(14, 71, 0.8f, 6), fly(14, 84, 0.6f, 6), fly(18.5f, 84, 0.6f, 6), land(18.5f, 86)}},
    {9, FIRST_LANDING, {fly(16, 28, 0.6f, 4), fly(16, 12, 0.7f, 8), fly(12, 12, 0.5f, 6), land(12, 14), wait(600),
         fly(16, 11, 0.6f, 6), fly(24, 6, 0.6f, 6), land(24, 8), wait(1000),
         fly(27, 6.5f, 0.5f, 6), fly(40, 7.5f, 0.8f, 8), fly(44, 7.5f, 0.6f, 8), fly(47, 8, 0.5f, 4),
         fly(50, 7.5f, 0.5f, 6), fly(53, 7, 0.5f, 4), fly(56, 7.3f, 0.5f, 4), land(56, 9), wait(600),
         fly(59.5f, 7.5f, 0.5f, 4), fly(59.5f, 17.5f, 0.6f, 6), fly(57, 17.5f, 0.4f, 4), land(57, 19), wait(400),
         fly(59.5f, 17.5f, 0.4f, 4), fly(59.5f, 28, 0.6f, 6), fly(55, 29, 0.6f, 6),
         land(55, 32), wait(600), fly(45.5f, 29, 0.8f, 6), land(45.5f, 32)}},
    {10, 5, {fly(15.5f, 3.5f, 0.8f, 8), fly(15.5f, 9.5f, 0.6f, 6), fly(12, 9.5f, 0.6f, 6), land(12, 11), wait(600),
         fly(9.5f, 9.5f, 0.6f, 6),
         fly(9.5f, 21.5f, 0.8f, 6), fly(10, 21.8f, 0.4f, 4), land(10, 23), wait(800), fly(21.5f, 21, 0.6f, 6),
         fly(21.5f, 9, 0.5f, 6), fly(28, 9, 0.6f, 4), land(28, 11), wait(1000), fly(33.5f, 9.5f, 0.6f, 6),
         fly(33.5f, 27.5f, 0.8f, 6), land(34, 29), wait(400), fly(27.5f, 27.5f, 0.6f, 6), fly(27.5f, 33.5f, 0.6f, 6),
         fly(33.5f, 33.5f, 0.6f, 6), land(33.5f, 35)}},
    {11, FIRST_LANDING, {fly(8, 17, 0.6f, 8), fly(14, 15.5f, 0.8f, 8), fly(20, 14, 1.0f, 12), fly(31, 14, 1.0f, 12), fly(37, 15.5f, 0.6f, 6),
         land(37, 18), wait(1700), fly(43, 14, 0.6f, 8), fly(43, 8, 0.6f, 8), fly(51, 9, 0.6f, 6), land(51, 11), wait(800),
         fly(55, 8, 0.6f, 8), fly(63, 8.5f, 0.6f, 6), land(63, 11), wait(800), fly(70, 9, 1.0f, 12), fly(78, 9, 0.8f, 12), fly(83, 10.5f, 0.6f, 6), land(83, 13),
         wait(10), fly(86, 10.5f, 0.6f, 8), fly(88, 21, 0.6f, 6), land(88, 25), wait(600), fly(91, 21.5f, 0.6f, 6), fly(107, 21.5f, 1.0f, 8), land(107, 24), wait(800),
         fly(118.5f, 21.5f, 0.8f, 8), land(118.5f, 24)}},
    {12, 18, {fly(10, 5, 0.6f, 8), fly(20, 4.5f, 1.0f, 12), fly(28.5f, 4.5f, 1.0f, 12), fly(37, 6, 0.6f, 6),
         land(37, 8), wait(700), fly(45, 5.5f, 1.0f, 10), fly(53, 6, 0.6f, 6), land(53, 8), wait(600), fly(56, 5.5f, 0.6f, 8), fly(63, 12, 0.6f, 6), land(63, 15),
         wait(1000), fly(65, 12, 0.5f, 4), fly(67.5f, 12, 0.5f, 4), fly(67.5f, 23.5f, 0.6f, 6), fly(70, 23.5f, 0.4f, 4),
         land(70, 25), wait(400), fly(67.5f, 23.5f, 0.4f, 4), fly(67.5f, 36, 0.8f, 6), fly(71, 40, 0.6f, 6), land(71, 43),
         wait(400), fly(52, 38, 0.8f, 6), fly(46, 38, 0.6f, 6), land(46, 40), wait(600), fly(40.5f, 38.8f, 0.6f, 4),
         fly(35, 38, 0.6f, 6), fly(30, 38, 0.6f, 4), land(30, 40), wait(600), fly(22, 38, 0.8f, 8), fly(9, 45, 0.6f, 6), land(9, 49),
         wait(1600), fly(15, 45, 0.6f, 4), fly(15, 66, 0.8f, 6), land(15, 73), wait(600), fly(20, 69, 0.8f, 8),
         fly(25, 69, 0.6f, 6), land(25, 73), wait(800),
         fly(63, 69, 1.0f, 8), land(63, 73), wait(400), fly(58, 69, 0.6f, 4), fly(58, 50, 1.2f, 6),
         fly(48.5f, 50, 0.6f, 6), land(48.5f, 53)}},
};

// fly_try calls this at the head of each try, and measure_cave runs one try per seed in the same
// process, so what a try leaves in the globals touched here must not reach the next: the same seed
// should meet the same start. It works on the game's own state and returns nothing; the pilot's
// state is set up apart, by start_pilot. The key buffer is not touched here: fly_try empties it
// when a try ends.
void start_cave(int level)
{
    // start_level takes no argument, so the choice of cave has to stand in this global before the
    // call.
    current_level = level;
    start_level();
    // Made on the first call only and kept: later tries find the pointer set and reuse the pool.
    // This has to come before the loop below, which reads the pool's size through the pointer.
    if (!ship_particles)   // the exhaust needs a pool, as at the game's start-up
        ship_particles = new_particle_source(15, 250, 8, 1000);
    // Blanks every slot, so exhaust still in the air when the last try ended does not drift into
    // this one. The count comes from the pool itself, columns times rows, so a pool made elsewhere
    // with another size is cleared whole too.
    for (int i = 0; i < ship_particles->columns * ship_particles->rows; i++)
        ship_particles->particles[i] = Particle{};
    // Both counters are zeroed after start_level, so nothing that call does to them can carry into
    // the try.
    crash_count = 0;
    // fly_try adds 10 to this for each step and measure_cave reckons 100 steps to the second, so
    // the clock runs in milliseconds from here: after 250 steps it has gained 2500, or 2.5
    // seconds.
    tick_count = 0;
}
