// The zone-file diff on generated zones of registry size, run by bench/zonediff.sh beside its
// yardsticks (zcat of both files; comm -23 over sort -u of the name lists).
//
//   bench_zonediff generate OLD.gz NEW.gz NAMES   two zones of NAMES delegated names each, in
//                                                 registry order, 1 % only in OLD, 1 % only in NEW
//   bench_zonediff diff OLD NEW [--hashes]        the diff; prints the counts, the wall time and
//                                                 the peak memory per name

#include <sys/resource.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "jobs/ZoneDiff.h"

namespace {

std::uint64_t Mix(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

// Name i: a fixed-width prefix that grows with i (so the names come in label order) and a
// pseudo-random tail, 8 to 16 letters in all.
std::string NameOf(std::uint64_t i) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789-";
    std::string name(6, 'a');
    std::uint64_t n = i;
    for (int k = 5; k >= 0; --k) {
        name[k] = kLetters[n % 26];
        n /= 26;
    }
    std::uint64_t h = Mix(i);
    const int tail = 2 + static_cast<int>(h % 9);
    for (int k = 0; k < tail; ++k) {
        h = Mix(h + k);
        // A hyphen never ends a label.
        name += kLetters[h % (k + 1 == tail ? 36 : 37)];
    }
    return name;
}

bool Generate(const char* oldPath, const char* newPath, std::uint64_t names) {
    auto write = [names](const char* path, int skip) {
        gzFile file = gzopen(path, "wb6");
        if (file == nullptr) {
            return false;
        }
        gzbuffer(file, 1 << 20);
        std::string out;
        out +=
            "com.\t900\tin\tsoa\ta.gtld-servers.net. nstld.verisign-grs.com. 1 1800 900 "
            "604800 86400\n";
        const std::uint64_t total = names + names / 100;
        for (std::uint64_t i = 0; i < total; ++i) {
            const std::uint64_t h = Mix(i ^ 0x5bd1e995);
            if (static_cast<int>(h % 100) == skip) {
                continue;
            }
            const std::string name = NameOf(i);
            const unsigned host = static_cast<unsigned>(h >> 40) % 20000;
            for (int ns = 1; ns <= 2; ++ns) {
                out += name + ".com.\t172800\tin\tns\tns" + std::to_string(ns) + ".host" +
                       std::to_string(host) + ".net.\n";
            }
            if (h % 8 == 3) {
                out += name + ".com.\t86400\tin\tds\t" + std::to_string(h % 65536) + " 13 2 " +
                       std::to_string(h) + std::to_string(Mix(h)) + "\n";
            }
            if (out.size() > (1 << 20)) {
                gzwrite(file, out.data(), static_cast<unsigned>(out.size()));
                out.clear();
            }
        }
        gzwrite(file, out.data(), static_cast<unsigned>(out.size()));
        return gzclose(file) == Z_OK;
    };
    // 0: only in OLD (left the zone); 1: only in NEW (came in).
    bool newOk = false;
    std::thread other([&] { newOk = write(newPath, 0); });
    const bool oldOk = write(oldPath, 1);
    other.join();
    return oldOk && newOk;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "generate") == 0) {
        return Generate(argv[2], argv[3], std::strtoull(argv[4], nullptr, 10)) ? 0 : 1;
    }
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "diff") == 0) {
        ZoneDiffOptions options;
        options.compareByHashes = argc == 5 && std::strcmp(argv[4], "--hashes") == 0;
        const auto start = std::chrono::steady_clock::now();
        const ZoneDiffResult result = ZoneDiff::Run(argv[2], argv[3], options);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!result.ok) {
            std::fprintf(stderr, "diff failed: %s\n", result.error.c_str());
            return 1;
        }
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const double peakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
        const double perName = peakBytes / static_cast<double>(result.oldNames + result.newNames);
        std::printf("tld %s old %zu new %zu removed %zu added %zu merged %d\n", result.tld.c_str(),
                    result.oldNames, result.newNames, result.removed.size(), result.addedCount,
                    result.merged ? 1 : 0);
        std::printf("wall %.2f s, peak %.0f MB, %.1f bytes per name of both files\n", seconds,
                    peakBytes / 1e6, perName);
        if (const char* list = std::getenv("ZONEDIFF_REMOVED")) {
            if (std::FILE* out = std::fopen(list, "w")) {
                for (const std::string& name : result.removed) {
                    std::fprintf(out, "%s\n", name.c_str());
                }
                std::fclose(out);
            }
        }
        return 0;
    }
    std::fprintf(stderr,
                 "usage: bench_zonediff generate OLD.gz NEW.gz NAMES\n"
                 "       bench_zonediff diff OLD NEW [--hashes]\n");
    return 2;
}
