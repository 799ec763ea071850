#pragma once
// What the benchmark programs share: timing and memory figures, repeated interleaved runs, and
// a run of `curl --parallel` over the same addresses, the yardstick the fetching jobs are
// measured by.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

inline double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The process's peak resident memory in kilobytes.
inline long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// benchmark::Initialize with five repetitions of every benchmark, run in random interleaved
// order so that a change in the machine's load falls on all of them alike; the command line can
// override both (a later flag wins). False when it holds an argument that is not understood.
inline bool InitializeRepeatedInterleaved(int argc, char** argv) {
    static std::string repetitions = "--benchmark_repetitions=5";
    static std::string interleave = "--benchmark_enable_random_interleaving=true";
    // Kept: the library may hold on to what it was given.
    static std::vector<char*> args;
    args.assign(argv, argv + argc);
    args.insert(args.begin() + 1, {repetitions.data(), interleave.data()});
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    return !benchmark::ReportUnrecognizedArguments(count, args.data());
}

// The addresses written as a curl config file (removed with the object), fetched with
// `curl --parallel --parallel-max N` by Run().
class CurlParallelRun {
  public:
    CurlParallelRun(const std::vector<std::string>& urls, int parallel) {
        char path[] = "/tmp/kestrova-bench-curl-XXXXXX";
        const int fd = ::mkstemp(path);
        if (fd < 0) {
            error_ = "cannot write the URL list";
            return;
        }
        ::close(fd);
        path_ = path;
        std::ofstream config(path_);
        for (const std::string& url : urls) {
            config << "url = \"" << url << "\"\n-o /dev/null\n";
        }
        // --silent does not quiet the parallel progress meter of this curl; errors still show.
        command_ = "curl --no-progress-meter --fail --parallel --parallel-max " +
                   std::to_string(parallel) + " -K " + path_;
        if (std::system("command -v curl >/dev/null 2>&1") != 0) {
            error_ = "the curl command is not installed";
        }
    }
    ~CurlParallelRun() {
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }
    CurlParallelRun(const CurlParallelRun&) = delete;
    CurlParallelRun& operator=(const CurlParallelRun&) = delete;

    // Why the run cannot take place; empty when it can.
    const std::string& Error() const { return error_; }
    // Fetches every address once; true when curl fetched them all.
    bool Run() const { return std::system(command_.c_str()) == 0; }

  private:
    std::string path_;
    std::string command_;
    std::string error_;
};

// Fetches `urls` with curl once a benchmark iteration, each run's seconds added to `seconds`;
// `counter` is set to the addresses fetched per second.
inline void TimeCurlRuns(benchmark::State& state, const std::vector<std::string>& urls,
                         int parallel, const char* counter, std::vector<double>& seconds) {
    const CurlParallelRun curl(urls, parallel);
    if (!curl.Error().empty()) {
        state.SkipWithError(curl.Error().c_str());
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool fetched = curl.Run();
        seconds.push_back(Seconds(start));
        if (!fetched) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    state.counters[counter] = benchmark::Counter(
        static_cast<double>(urls.size()) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}

}  // namespace bench
