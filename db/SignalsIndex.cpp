/*
 * Looks up link-signal records by a 64-bit name hash in an index file mapped read-only into
 * memory. SignalNameHash makes the key; Open checks the header and sizes and keeps pointers into
 * the mapping. Find takes the top kBucketBits of the hash as a bucket, reads the record range that
 * bucket covers from the table at offset 24, and binary-searches it, so records must be sorted by
 * hash within each bucket. Returned pointers stay valid until Close or the next Open.
 */
#include "db/SignalsIndex.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

// Xor-shift and multiply rounds that spread every input bit across the result.
std::uint64_t Mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

}  // namespace

std::uint64_t SignalNameHash(std::string_view name) {
    // The length goes into the seed, so names that differ only by trailing zero bytes hash apart.
    std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ (name.size() * 0xc2b2ae3d27d4eb4fULL);
    std::size_t i = 0;
    for (; i + 8 <= name.size(); i += 8) {
        std::uint64_t word = 0;
        // Words are read in host byte order, so a name hashes the same only on machines of the
        // same byte order.
        std::memcpy(&word, name.data() + i, 8);
        h = Mix(h ^ word);
    }
    std::uint64_t tail = 0;
    if (i < name.size()) {
        // The last 0 to 7 bytes are zero-padded: for "example.com", 11 bytes, one full word is
        // mixed and the tail holds "com".
        std::memcpy(&tail, name.data() + i, name.size() - i);
    }
    // The tail length goes into the top bits, at most 7 shifted by 59.
    return Mix(h ^ tail ^ (static_cast<std::uint64_t>(name.size() - i) << 59));
}

SignalsIndex::~SignalsIndex() {
    Close();
}

void SignalsIndex::Close() {
    // Leaves the object as if never opened, so Open or the destructor can follow.
    if (m_map)
        munmap(m_map, m_mapSize);
    m_map = nullptr;
    m_mapSize = 0;
    m_kind.reset();
    m_count = 0;
    m_buckets = nullptr;
    m_records = nullptr;
}

bool SignalsIndex::Open(const std::string& path, std::string& error) {
    Close();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || static_cast<std::size_t>(info.st_size) < kHeaderSize) {
        ::close(fd);
        error = path + " is not a signals index (too short)";
        return false;
    }
    const std::size_t size = static_cast<std::size_t>(info.st_size);
    void* map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) {
        error = "cannot map " + path + ": " + std::strerror(errno);
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(map);
    std::uint32_t kind = 0;
    std::uint64_t count = 0;
    std::memcpy(&kind, bytes + 8, 4);
    std::memcpy(&count, bytes + 16, 8);
    const auto* buckets = reinterpret_cast<const std::uint64_t*>(bytes + 24);
    // The first test bounds count before the product, so a huge count cannot overflow into a size
    // that matches.
    const bool fits = count <= (size - kHeaderSize) / sizeof(SignalRecord) &&
                      size == kHeaderSize + count * sizeof(SignalRecord);
    if (std::memcmp(bytes, kMagic, 8) != 0 || kind >= kSignalKindCount || !fits ||
        buckets[kBucketCount] != count) {
        munmap(map, size);
        error = path + " is not a signals index of this program";
        return false;
    }
    m_map = map;
    m_mapSize = size;
    m_kind = static_cast<SignalKind>(kind);
    m_count = count;
    m_buckets = buckets;
    m_records = reinterpret_cast<const SignalRecord*>(bytes + kHeaderSize);
    // Lookups jump around the file, so read-ahead is turned off.
    madvise(map, size, MADV_RANDOM);
    return true;
}

const SignalRecord* SignalsIndex::Find(std::uint64_t hash) const {
    if (!m_records)
        return nullptr;
    const std::size_t bucket = static_cast<std::size_t>(hash >> (64 - kBucketBits));
    std::uint64_t low = m_buckets[bucket];
    std::uint64_t high = m_buckets[bucket + 1];
    // Bounds from a damaged table give no result instead of reading outside the records.
    if (low > high || high > m_count)
        return nullptr;
    while (low < high) {
        const std::uint64_t middle = low + (high - low) / 2;
        const std::uint64_t at = m_records[middle].hash;
        // With several records of one hash, any one of them may be returned.
        if (at == hash)
            return &m_records[middle];
        if (at < hash)
            low = middle + 1;
        else
            high = middle;
    }
    return nullptr;
}
