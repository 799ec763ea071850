#pragma once
// What the benchmark programs share: timing and memory figures, and a run of
// `curl --parallel` over the same addresses, the yardstick the fetching jobs are measured by.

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

}  // namespace bench
