// board_runs.h -- real runs for the board's tests and tools: a campaign cave flown along its proven route, and
// the drop, a shared cave of its own whose ship starts over the goal pad, hovered for as long as a test likes.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "fx/particles.h"
#include "game/flight.h"
#include "game/flow.h"
#include "game/motion.h"
#include "pilot/cave_routes.h"
#include "shell/clock.h"
#include "shell/settings.h"
#include "game/replay.h"
#include "level/cave_folder.h"
#include "level/campaign.h"
#include "level/level.h"

// The drop's source: the ship starts 8 pixels above the goal pad and falls softly onto it.
inline const char DROP_SOURCE[] =
    "; The drop: the ship starts over the goal pad.\n"
    "tileset 0\n"
    "start 143 125\n"
    "walking 0 0\n"
    "##########\n"
    "#........#\n"
    "#........#\n"
    "#........#\n"
    "#........#\n"
    "####GG####\n"
    "##########\n"
    "end\n";

inline std::string file_bytes(const std::string &path)
{
    std::string bytes;
    read_whole_file(path, &bytes, 1 << 24);
    return bytes;
}

// A run file's bytes as the game's writer makes them.
inline std::string run_file_of(const RunHeader &header, const std::vector<unsigned char> &steps)
{
    char path[] = "/tmp/vorlake-board-run-XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0)
        close(fd);
    std::string bytes;
    if (write_run_file(path, header, steps.data(), (int)steps.size()))
        bytes = file_bytes(path);
    remove(path);
    return bytes;
}

// Cave `level` flown along its proven route from its start (the game folder is the working folder and the
// data file loaded); empty when the route does not reach the goal.
inline std::vector<unsigned char> route_steps(int level)
{
    for (const CaveRoute &route : routes)
        if (route.level == level) {
            start_cave(level);
            const RouteResult flown = fly_route(route.legs);
            return flown.complete ? flown.keys : std::vector<unsigned char>();
        }
    return {};
}

inline std::string route_run(int level)
{
    return run_file_of(RunHeader{level, level_file_checksum(level), AVERAGE, {FULL_SPEED, 0, 0}}, route_steps(level));
}

// The drop held in the air for `hover_steps` by a pilot that fires every engine at once ("all") whenever the
// ship sinks below its start, then let fall onto the pad. That burn takes the tank in a few thousand steps and
// heats the engine faster than it cools: a long hover lives only with endless fuel and a cool engine.
// Flown live through the flight step in the level file at `level_path`, which becomes the active level.
inline std::vector<unsigned char> drop_steps(const std::string &level_path, int hover_steps)
{
    if (!active_level)
        active_level = new_level();
    load_level_file(level_path.c_str());
    if (!ship_particles)
        ship_particles = new_particle_source(15, 250, 8, 1000);
    start_level_in_memory();
    const Assists before = flight_assists;
    flight_assists = {FULL_SPEED, 1, 1};
    const float hold_y = ship_y;
    std::vector<unsigned char> steps;
    for (int i = 0; i < hover_steps; i++) {
        const bool burn = ship_y > hold_y && ship_vy < 0.02f;
        for (int k = 0; k < KEY_MAX; k++)
            key[k] = 0;
        key[key_bindings->max_lr_accel] = burn;
        frame_delta = 1.0f;
        update_flight();
        update_ship();
        steps.push_back(burn ? REPLAY_ALL : 0);
    }
    key[key_bindings->max_lr_accel] = 0;
    flight_assists = before;
    steps.resize(steps.size() + 3000, 0);   // the fall, cut at the goal by flown_to_goal
    return steps;
}

// The steps flown in the level file at `level_path` up to the one that reaches its goal; empty when none does.
inline std::vector<unsigned char> flown_to_goal(const std::string &level_path, std::vector<unsigned char> steps,
                                                const Assists &assists)
{
    if (!active_level)
        active_level = new_level();
    load_level_file(level_path.c_str());
    int crashes;
    const int goal = run_goal_step(steps.data(), (int)steps.size(), assists, level_start_x, level_start_y, &crashes);
    steps.resize(level_file_state == LEVEL_READ ? goal : 0);
    return steps;
}
