// The launcher's identification of a chosen game file: the time to read,
// hash (CRC-32, SHA-1, SHA-256) and judge a 1 MiB image against one
// built-from digest, and each digest's throughput alone.
//
//   bench_launcher_verify [RUNS]    default 20
// Times are the thread's CPU time; min / median / max over the runs.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "launcher/model/content_verification.h"
#include "launcher/model/launcher_hashes.h"
#include "launcher/model/launcher_model.h"

namespace {

// Time spent blocked or descheduled is not counted, so waiting for the disk does not show. For
// example, 2 s and 500,000 ns give 2000.5.
double cpu_ms() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Returns the times in ascending order, which report() relies on for its minimum, median and
// maximum.
template <typename Work>
std::vector<double> timed(int runs, Work work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double start = cpu_ms();
        work();
        times.push_back(cpu_ms() - start);
    }
    std::sort(times.begin(), times.end());
    return times;
}

void report(const char* name, const std::vector<double>& ms, double megabytes) {
    // With an even count this is the upper of the two middle values: index 10 of 20. A median of 4
    // ms for 1 MB prints 250 MB/s.
    const double median = ms[ms.size() / 2];
    std::printf("%-26s %8.2f %8.2f %8.2f ms   %7.1f MB/s\n", name, ms.front(), median, ms.back(),
                megabytes / (median / 1e3));
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number parses as 0 and is raised to 1, so report() never gets an empty
    // list.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    constexpr size_t prg = 1 << 20;
    // An iNES header declaring 64 units of 16 KB, which is exactly the 1 MiB of prg, and no CHR.
    std::vector<uint8_t> image = {'N', 'E', 'S', 0x1A, 64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Repeatable, varied filler from bits 24 to 31 of the product: i = 1 gives 0x9E, i = 2 gives
    // 0x3C.
    for (size_t i = 0; i < prg; ++i) image.push_back(uint8_t(i * 2654435761u >> 24));
    // A writable array, because mkstemp replaces the X characters in place with the name used
    // below.
    char path[] = "/tmp/bench_launcher_verify_XXXXXX";
    const int descriptor = mkstemp(path);
    if (descriptor < 0 || write(descriptor, image.data(), image.size()) != ssize_t(image.size())) return 1;
    close(descriptor);

    uint8_t built[1][32];
    // The digest skips the 16-byte header and covers only the program data.
    sha256(image.data() + 16, prg, built[0]);
    LaunchDescriptor d = {};
    d.system_name = "NINTENDO ENTERTAINMENT SYSTEM";
    d.builtfrom_sha256 = built;
    d.builtfrom_sha256_count = 1;
    auto model = std::make_unique<LauncherModel>();
    launcher_model_init(model.get(), nullptr, &d, nullptr);

    std::printf("1 MiB image, %d runs: %-8s %8s %8s %8s\n", runs, "", "min", "median", "max");
    const double mb = double(prg) / (1 << 20);
    report("select and verify", timed(runs, [&] {
               // Cleared so that no run starts with the path stored by the one before.
               model->verdict.path[0] = '\0';
               verify_select_content_file(model.get(), path);
           }), mb);
    // Confirms that the timed work ended in a match. It looks at the last run only and leaves the
    // exit code alone.
    if (model->verdict.code != verdict_verified) std::printf("unexpected verdict %d\n", model->verdict.code);
    uint8_t out[32];
    // The volatile store keeps the compiler from dropping a checksum nobody reads.
    report("CRC-32", timed(runs, [&] { volatile uint32_t c = crc32(image.data(), prg); (void)c; }), mb);
    report("SHA-1", timed(runs, [&] { sha1(image.data(), prg, out); }), mb);
    report("SHA-256", timed(runs, [&] { sha256(image.data(), prg, out); }), mb);
    std::printf("size cap: files above %llu MiB are refused before reading\n",
                static_cast<unsigned long long>(launcher_content_size_cap() >> 20));
    unlink(path);
    return 0;
}
