// board_workers.h -- verification in worker processes: this program again, as `vorlake-board worker`, one per core,
// each with its own copy of the flight's globals and flying one run at a time; fed from one queue by a thread of
// the server per worker. HTTP threads only queue; a worker that dies or overruns its budget is replaced and its
// run rejected with the reason.
#pragma once

#include <string>

#include "board/board_verify.h"

extern int queue_max;   // runs waiting (4000); a submission beyond them is answered 503

bool start_workers(int count, const std::string &program, const std::string &game_folder, int budget_ms);
void stop_workers();
// A pending run (stored) to verify; false when the queue is full (`always`: the runs left pending at start).
bool queue_run(long long id, bool always = false);
int queued_runs();
// A shared cave checked by a worker; the caller waits for it, within the budget.
Verdict check_cave(const std::string &level, const std::string &source, const std::string &par, const std::string &run);

// The worker's side: requests on stdin, verdicts on stdout, until stdin closes.
int run_worker(const char *game_folder);
