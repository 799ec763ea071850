/*
 * Spreads records over partition files as they arrive and merges them into one sorted index at
 * Finish. Open makes one read-write file and one memory buffer per partition. Add appends to the
 * buffer picked by the hash's top six bits and spills it to that file when full. Finish spills the
 * rest, then sorts and deduplicates each partition in turn and writes it after a reserved header,
 * which it fills last. An empty m_files marks a writer that is not open or has finished, so the
 * destructor's Abort leaves a finished index alone.
 */
#include "db/SignalsIndexWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {

// Records held per partition before a write: 4096 × 24 bytes is 96 KiB, so the 64 buffers hold
// about 6 MiB at most.
constexpr std::size_t kBufferRecords = 4096;

}  // namespace

SignalsIndexWriter::~SignalsIndexWriter() {
    Abort();
}

std::string SignalsIndexWriter::PartitionPath(std::size_t partition) const {
    return m_path + ".p" + std::to_string(partition);
}

bool SignalsIndexWriter::Open(const std::string& path, SignalKind kind, std::string& error) {
    // Discards any build still open, removing its files, before starting another.
    Abort();
    m_path = path;
    m_kind = kind;
    m_added = m_written = 0;
    m_writeFailed = false;
    m_files.assign(kPartitionCount, nullptr);
    m_buffers.assign(kPartitionCount, {});
    for (std::size_t i = 0; i < kPartitionCount; ++i) {
        // w+ lets Finish read the records back through the same handle; e asks glibc for
        // close-on-exec.
        m_files[i] = std::fopen(PartitionPath(i).c_str(), "w+be");
        if (!m_files[i]) {
            error = "cannot create " + PartitionPath(i) + ": " + std::strerror(errno);
            Abort();
            return false;
        }
        m_buffers[i].reserve(kBufferRecords);
    }
    return true;
}

// The failure flag is sticky: Add ignores the result, and Finish reports any earlier failed write.
bool SignalsIndexWriter::FlushPartition(std::size_t partition) {
    auto& buffer = m_buffers[partition];
    if (!buffer.empty() && std::fwrite(buffer.data(), sizeof(SignalRecord), buffer.size(),
                                       m_files[partition]) != buffer.size())
        m_writeFailed = true;
    buffer.clear();
    return !m_writeFailed;
}

void SignalsIndexWriter::Add(const SignalRecord& record) {
    // The top six bits pick the partition, so a hash starting 0xFC lands in 63. Partitions
    // therefore hold disjoint hash ranges in ascending order, and sorting each one alone sorts the
    // whole file.
    const std::size_t partition = static_cast<std::size_t>(record.hash >> (64 - kPartitionBits));
    auto& buffer = m_buffers[partition];
    buffer.push_back(record);
    ++m_added;
    if (buffer.size() == kBufferRecords)
        FlushPartition(partition);
}

void SignalsIndexWriter::ClosePartitions() {
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        if (m_files[i]) {
            std::fclose(m_files[i]);
            std::remove(PartitionPath(i).c_str());
        }
    }
    m_files.clear();
    m_buffers.clear();
}

void SignalsIndexWriter::Abort() {
    if (m_files.empty())
        return;
    ClosePartitions();
    std::remove(m_path.c_str());
}

bool SignalsIndexWriter::Finish(std::string& error) {
    if (m_files.empty()) {
        error = "nothing to finish";
        return false;
    }
    for (std::size_t i = 0; i < kPartitionCount; ++i)
        FlushPartition(i);
    std::FILE* out = std::fopen(m_path.c_str(), "wbe");
    if (!out || m_writeFailed) {
        error = "cannot write " + m_path + ": " + std::strerror(errno);
        if (out)
            std::fclose(out);
        Abort();
        return false;
    }
    std::vector<std::uint64_t> buckets(SignalsIndex::kBucketCount + 1, 0);
    // Leaves room for the header, which can only be written once the count and bucket starts are
    // known.
    bool ok = std::fseek(out, static_cast<long>(SignalsIndex::kHeaderSize), SEEK_SET) == 0;
    std::vector<SignalRecord> records;
    std::uint64_t written = 0;
    std::size_t nextBucket = 0;
    for (std::size_t i = 0; ok && i < kPartitionCount; ++i) {
        std::FILE* part = m_files[i];
        // Each partition file was only appended to, so its position is its length, and bytes / 24
        // is its record count.
        const long bytes = std::ftell(part);
        records.resize(static_cast<std::size_t>(bytes) / sizeof(SignalRecord));
        std::rewind(part);
        // An empty partition reads and writes nothing (and hands no null buffer to stdio).
        if (!records.empty() && std::fread(records.data(), sizeof(SignalRecord), records.size(),
                                           part) != records.size()) {
            ok = false;
            break;
        }
        std::sort(records.begin(), records.end(), [](const SignalRecord& a, const SignalRecord& b) {
            return a.hash != b.hash ? a.hash < b.hash : a.values[0] < b.values[0];
        });
        // One record per hash: the first after sorting holds the best rank.
        const auto end = std::unique(
            records.begin(), records.end(),
            [](const SignalRecord& a, const SignalRecord& b) { return a.hash == b.hash; });
        records.erase(end, records.end());
        for (const SignalRecord& record : records) {
            const std::size_t bucket =
                static_cast<std::size_t>(record.hash >> (64 - SignalsIndex::kBucketBits));
            // buckets[b] becomes the index of the first record whose 16-bit prefix is b or more.
            // For prefixes 0, 0, 3 this gives buckets[0] = 0, buckets[1..3] = 2, and 3 from
            // buckets[4] to the end.
            while (nextBucket <= bucket)
                buckets[nextBucket++] = written;
            ++written;
        }
        ok = records.empty() || std::fwrite(records.data(), sizeof(SignalRecord), records.size(),
                                            out) == records.size();
        std::fclose(part);
        std::remove(PartitionPath(i).c_str());
        m_files[i] = nullptr;
    }
    // Empty trailing buckets and the extra end entry point past the last record, so each bucket
    // ends where the next one starts.
    while (nextBucket <= SignalsIndex::kBucketCount)
        buckets[nextBucket++] = written;
    records.clear();
    records.shrink_to_fit();
    if (ok) {
        const std::uint32_t kind = static_cast<std::uint32_t>(m_kind);
        const std::uint32_t reserved = 0;
        ok = std::fseek(out, 0, SEEK_SET) == 0 &&
             std::fwrite(SignalsIndex::kMagic, 1, 8, out) == 8 &&
             std::fwrite(&kind, 4, 1, out) == 1 && std::fwrite(&reserved, 4, 1, out) == 1 &&
             std::fwrite(&written, 8, 1, out) == 1 &&
             std::fwrite(buckets.data(), 8, buckets.size(), out) == buckets.size();
    }
    // Flush, fsync and close all run even after a failure, so the handle is always released.
    ok = (std::fflush(out) == 0) && ok;
    ok = (fsync(fileno(out)) == 0) && ok;
    ok = (std::fclose(out) == 0) && ok;
    if (!ok) {
        error = "cannot write " + m_path + ": " + std::strerror(errno);
        Abort();
        return false;
    }
    m_written = written;
    // Every partition is already closed and removed; this only empties the vectors, so the
    // destructor's Abort keeps the index.
    ClosePartitions();
    return true;
}
