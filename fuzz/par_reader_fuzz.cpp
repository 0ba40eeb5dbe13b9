// The par reader on any text: it takes only three rising times of 1 ms to an hour, and anything it refuses
// leaves the cave without par times.
#include <cstdlib>
#include <string>

#include "game/medals.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    const std::string text((const char *)data, size);   // cut at a zero byte, as the game's reader is
    ParTimes par = {1, 2, 3};
    if (parse_par_times(text.c_str(), &par)) {
        if (par.gold_ms < 1 || par.gold_ms >= par.silver_ms || par.silver_ms >= par.bronze_ms ||
            par.bronze_ms > 3600 * 1000)
            abort();
    } else if (par.gold_ms != NO_RECORD || par.silver_ms != NO_RECORD || par.bronze_ms != NO_RECORD) {
        abort();
    }
    return 0;
}
