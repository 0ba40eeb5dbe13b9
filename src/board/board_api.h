// board_api.h -- the board's HTTP API and web page: each request, already parsed and within its limits, answered
// from the store; runs are only queued here, never flown.
#pragma once

#include <string>
#include <vector>

#include "board/board_http.h"

struct RateLimits {
    int runs_per_minute;      // a key's; an address may send ten times as many
    int players_per_hour;     // new players an address may make
    int caves_per_hour;       // caves a key may share
};
extern RateLimits rate_limits;

// The campaign's caves, by number: their ids (SHA-256 of the level file), known at start.
extern std::vector<std::string> campaign_caves;

size_t body_limit(const Request &request);   // the largest body its path takes
Response handle_request(const Request &request);
long long week_start(long long now);          // Monday 00:00 UTC of the week `now` falls in
