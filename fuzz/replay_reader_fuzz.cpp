// The best-run reader on any file: it refuses or reads at most the steps it has room for, every one of
// them filled, and never reads past the bytes it was given. The file's own cave and checksum are taken
// as the ones asked for, and each input is read a second time with its file checksum made right, so the
// fuzzer reaches the runs behind the header.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    const int level = size > 6 ? data[6] : 1;
    unsigned checksum = 0;
    if (size > 10)
        memcpy(&checksum, data + 7, 4);   // little-endian, as the file stores it
    static std::vector<unsigned char> steps(RUN_MAX_STEPS);
    std::vector<unsigned char> checked(data, data + size);
    put_run_file_checksum(checked.data(), checked.size());
    for (const unsigned char *file : {data, (const unsigned char *)checked.data()}) {
        for (int capacity : {(int)RUN_MAX_STEPS, 100}) {
            memset(steps.data(), 0xa5, steps.size());
            int count = -1;
            RunHeader header;
            const char *refusal = parse_run(file, size, level, checksum, steps.data(), capacity, &count, &header);
            if (refusal ? count != 0 : count < 1 || count > capacity || !valid_assists(header.assists))
                abort();
        }
    }
    return 0;
}
