#pragma once
// Builds a signals index from rows in any order without holding them all: records go to 64
// partition files by the top bits of their hash, and Finish sorts one partition at a time into
// the final file (peak memory: one partition, about 1/64 of the records).

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "db/SignalsIndex.h"

class SignalsIndexWriter {
  public:
    SignalsIndexWriter() = default;
    ~SignalsIndexWriter();
    SignalsIndexWriter(const SignalsIndexWriter&) = delete;
    SignalsIndexWriter& operator=(const SignalsIndexWriter&) = delete;

    // Starts writing `path` (its partition files sit beside it as path.pNN).
    bool Open(const std::string& path, SignalKind kind, std::string& error);
    void Add(const SignalRecord& record);
    // Sorts, keeps the best rank (lowest values[0]) where two rows share a name, writes the
    // index and removes the partition files. False with a reason on a write error.
    bool Finish(std::string& error);
    // Removes everything written so far.
    void Abort();

    std::uint64_t Added() const { return m_added; }
    std::uint64_t Written() const { return m_written; }

    static constexpr int kPartitionBits = 6;
    static constexpr std::size_t kPartitionCount = std::size_t{1} << kPartitionBits;

  private:
    bool FlushPartition(std::size_t partition);
    std::string PartitionPath(std::size_t partition) const;
    void ClosePartitions();

    std::string m_path;
    SignalKind m_kind = SignalKind::CcDomain;
    std::vector<std::FILE*> m_files;
    std::vector<std::vector<SignalRecord>> m_buffers;
    bool m_writeFailed = false;
    std::uint64_t m_added = 0;
    std::uint64_t m_written = 0;
};
