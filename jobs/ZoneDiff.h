#pragma once
// The names that left a TLD's zone between two daily zone files, and the names that came in.
//
// Both files are read at once, each on its own thread, block by block (plain or gzip); no file
// is ever held in memory as text. Registry zone files list their records in name order, and
// then the two streams are merged in one pass that keeps only the differences. Files in any
// other order are compared by 64-bit hashes of their names (8 bytes a name, sorted), and the
// older file is read once more to recover the text of the names that left.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ZoneDiffOptions {
    std::string tld;               // the zone's TLD; empty: learnt from the files (SOA or first NS)
    bool listAdded = false;        // keep the names that came in, not only their count
    bool compareByHashes = false;  // skip the merging pass (for measuring the other way)
    const std::atomic<bool>* stop = nullptr;
    // Called now and then with the bytes of both files read so far and their total size;
    // from the reading threads, never two calls at once.
    std::function<void(std::uint64_t read, std::uint64_t total)> progress;
};

struct ZoneDiffResult {
    bool ok = false;
    bool stopped = false;
    std::string error;
    std::string tld;
    std::vector<std::string> removed;  // delegated in the older file, not in the newer; sorted
    std::vector<std::string> added;    // only with listAdded; sorted
    std::size_t addedCount = 0;
    std::size_t oldNames = 0;  // delegated names in each file
    std::size_t newNames = 0;
    bool merged = false;  // both files were in name order: one merging pass
};

class ZoneDiff {
  public:
    static ZoneDiffResult Run(const std::string& oldPath, const std::string& newPath,
                              const ZoneDiffOptions& options);
};
