#pragma once
// The on-disk index of one kind of link signal: fixed-size records sorted by a 64-bit hash of
// the name, with a table of where each 16-bit hash prefix starts, read through mmap. A hundred
// million rows take 2.4 GB and answer a lookup with one page or two.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/SignalRows.h"

struct SignalRecord {
    std::uint64_t hash = 0;
    std::array<std::uint32_t, 4> values{};
};
static_assert(sizeof(SignalRecord) == 24);

// The hash the index is keyed by (a store-internal choice; names are not kept).
std::uint64_t SignalNameHash(std::string_view name);

class SignalsIndex {
  public:
    SignalsIndex() = default;
    ~SignalsIndex();
    SignalsIndex(const SignalsIndex&) = delete;
    SignalsIndex& operator=(const SignalsIndex&) = delete;

    // False with a reason when the file is missing, short, or not an index of this layout.
    bool Open(const std::string& path, std::string& error);
    void Close();
    bool IsOpen() const { return m_records != nullptr; }

    std::optional<SignalKind> Kind() const { return m_kind; }
    std::uint64_t Count() const { return m_count; }
    const SignalRecord* Find(std::uint64_t hash) const;
    const SignalRecord* Find(std::string_view name) const { return Find(SignalNameHash(name)); }

    static constexpr int kBucketBits = 16;
    static constexpr std::size_t kBucketCount = std::size_t{1} << kBucketBits;
    static constexpr char kMagic[8] = {'K', 'S', 'I', 'G', 'I', 'D', 'X', '1'};
    // magic, kind (u32), reserved (u32), count (u64), bucket starts (u64 × kBucketCount + 1).
    static constexpr std::size_t kHeaderSize = 8 + 4 + 4 + 8 + 8 * (kBucketCount + 1);

  private:
    void* m_map = nullptr;
    std::size_t m_mapSize = 0;
    std::optional<SignalKind> m_kind;
    std::uint64_t m_count = 0;
    const std::uint64_t* m_buckets = nullptr;
    const SignalRecord* m_records = nullptr;
};
