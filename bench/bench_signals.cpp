// The signals store against a web graph domain ranks file of any size:
//   bench_signals generate ROWS FILE.gz   writes a file in the published layout
//   bench_signals import FILE.gz DIR      imports it into a store under DIR: wall time, peak RSS
//   bench_signals lookup DIR N            looks up N names (half in the file, half not)
// bench/signals.sh runs the three beside zcat and sqlite3's .import of the same rows.

#include <sys/resource.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "db/SignalsStore.h"

namespace {

using Clock = std::chrono::steady_clock;

// RowName picks a suffix by i % 8, so each of these suffixes, including the two-label ones, takes
// one row in eight.
constexpr const char* kSuffixes[] = {"com", "org", "net", "de", "co.uk", "io", "fr", "com.au"};

// The forward name of row i, the same in every run.
std::string RowName(std::uint64_t i) {
    // The label is (i × 2654435761) mod 1000003 in hex, a dash, then i in decimal, so names are
    // unique by i but do not sort by it. For example, i = 1 gives d68717-1.org. The longest label,
    // d + 5 hex digits + - + 20 digits, fits the 32-byte buffer.
    char label[32];
    std::snprintf(label, sizeof label, "d%llx-%llu",
                  static_cast<unsigned long long>(i * 2654435761ULL % 1000003),
                  static_cast<unsigned long long>(i));
    return std::string(label) + "." + kSuffixes[i % 8];
}

// Walks from the end and emits each label followed by a dot, then the first label. For example,
// a.b.co.uk becomes uk.co.b.a, and a name without dots comes back unchanged.
std::string Reversed(const std::string& name) {
    std::string out;
    std::size_t end = name.size();
    for (std::size_t i = name.size(); i-- > 0;) {
        if (name[i] == '.') {
            out.append(name, i + 1, end - i - 1);
            out.push_back('.');
            end = i;
        }
    }
    out.append(name, 0, end);
    return out;
}

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long PeakRssMb() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives whole megabytes, rounded down.
    return usage.ru_maxrss / 1024;
}

int Generate(std::uint64_t rows, const std::string& path) {
    // Level 1 compression and a 1 MB zlib buffer keep generating fast; the rows are also batched
    // into 1 MB writes below.
    gzFile out = gzopen(path.c_str(), "wb1");
    if (!out)
        return 1;
    gzbuffer(out, 1 << 20);
    gzputs(out, "#harmonicc_pos\t#harmonicc_val\t#pr_pos\t#pr_val\t#host_rev\t#n_hosts\n");
    std::string chunk;
    char line[160];
    // Rows are numbered from 1. pr_pos = (i × 7919) % rows + 1 stays in 1..rows, and with rows = 0
    // the loop never runs.
    for (std::uint64_t i = 1; i <= rows; ++i) {
        const int n = std::snprintf(
            line, sizeof line, "%llu\t%.7E\t%llu\t%.17g\t%s\t%llu\n",
            static_cast<unsigned long long>(i), 3.0e7 / static_cast<double>(i),
            static_cast<unsigned long long>((i * 7919) % rows + 1), 0.01 / static_cast<double>(i),
            Reversed(RowName(i)).c_str(), static_cast<unsigned long long>(i % 97 + 1));
        chunk.append(line, static_cast<std::size_t>(n));
        if (chunk.size() > (1 << 20)) {
            gzwrite(out, chunk.data(), static_cast<unsigned>(chunk.size()));
            chunk.clear();
        }
    }
    // The last partial chunk is written here, and the exit code depends on gzclose succeeding.
    gzwrite(out, chunk.data(), static_cast<unsigned>(chunk.size()));
    return gzclose(out) == Z_OK ? 0 : 1;
}

int Import(const std::string& path, const std::string& dir) {
    SignalsStore store(SignalsStore::FolderIn(dir));
    std::string error;
    if (!store.Open(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    SignalsStore::ImportRequest request;
    request.path = path;
    request.kind = SignalKind::CcDomain;
    SignalImportRecord record;
    const auto start = Clock::now();
    // Only ImportFile is timed; opening the store is not.
    if (!store.ImportFile(request, record, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const double seconds = Seconds(start);
    std::printf("import\t%llu rows\t%.2f s\t%.0f rows/s\tpeak RSS %ld MB\n",
                static_cast<unsigned long long>(record.rows), seconds,
                static_cast<double>(record.rows) / seconds, PeakRssMb());
    return 0;
}

int Lookup(const std::string& dir, std::uint64_t count) {
    SignalsStore store(SignalsStore::FolderIn(dir));
    std::string error;
    // Lookups need an earlier CcDomain import in DIR, since its row count bounds the names picked
    // below.
    if (!store.Open(error) || !store.ImportOf(SignalKind::CcDomain)) {
        std::fprintf(stderr, "no domain ranks in %s %s\n", dir.c_str(), error.c_str());
        return 1;
    }
    const std::uint64_t rows = store.ImportOf(SignalKind::CcDomain)->rows;
    std::vector<std::string> names;
    names.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        // Every other name from the file, spread over it; the others are in no list.
        names.push_back(i % 2 == 0 ? "www." + RowName(1 + (i * 104729) % rows)
                                   : "absent-" + std::to_string(i) + ".example");
    }
    const auto start = Clock::now();
    std::uint64_t found = 0;
    for (const std::string& name : names)
        found += store.Lookup(name).ccRank.has_value() ? 1 : 0;
    const double seconds = Seconds(start);
    std::printf("lookup\t%llu names\t%llu found\t%.3f s\n", static_cast<unsigned long long>(count),
                static_cast<unsigned long long>(found), seconds);
    // (count + 1) / 2 is the number of even i below count; for example, count = 5 gives 3 (i = 0,
    // 2, 4).
    return found == (count + 1) / 2 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Each mode needs exactly three arguments after the program name; anything else prints usage
    // and returns 2.
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "generate" && argc == 4)
        return Generate(std::strtoull(argv[2], nullptr, 10), argv[3]);
    if (mode == "import" && argc == 4)
        return Import(argv[2], argv[3]);
    if (mode == "lookup" && argc == 4)
        return Lookup(argv[2], std::strtoull(argv[3], nullptr, 10));
    std::fprintf(
        stderr, "usage: bench_signals generate ROWS FILE.gz | import FILE.gz DIR | lookup DIR N\n");
    return 2;
}
