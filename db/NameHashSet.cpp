/*
 * Keeps hashes in a power-of-two array probed linearly from hash & (size-1), with 0 marking an
 * empty slot. Insert grows the array before it would pass half full, so every probe meets an empty
 * slot and ends. Reserve rebuilds the array by reinserting the old hashes.
 */
#include "db/NameHashSet.h"

#include <algorithm>
#include <bit>

void NameHashSet::Reserve(std::size_t count) {
    // Twice the count, at least 16, rounded up to a power of two: count 10 gives 32. The array
    // never shrinks here.
    const std::size_t size = std::bit_ceil(std::max<std::size_t>(16, count * 2));
    if (size <= slots_.size()) {
        return;
    }
    std::vector<std::uint64_t> old = std::move(slots_);
    slots_.assign(size, 0);
    count_ = 0;
    for (const std::uint64_t hash : old) {
        if (hash != 0) {
            Insert(hash);
        }
    }
}

void NameHashSet::Grow() {
    // Reserve of the current size doubles it: 32 slots become 64.
    Reserve(slots_.empty() ? 16 : slots_.size());
}

void NameHashSet::Insert(std::uint64_t hash) {
    if ((count_ + 1) * 2 > slots_.size()) {
        Grow();
    }
    // Hash 0 is kept as 1, so hashes 0 and 1 count as the same name.
    const std::uint64_t stored = Stored(hash);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = stored & mask;; i = (i + 1) & mask) {
        if (slots_[i] == stored) {
            return;
        }
        if (slots_[i] == 0) {
            slots_[i] = stored;
            ++count_;
            return;
        }
    }
}

void NameHashSet::InsertAll(const std::vector<std::uint64_t>& hashes) {
    Reserve(count_ + hashes.size());
    constexpr std::size_t kAhead = 8;
    // One mask serves the whole loop because Reserve left room for all, so no Insert below grows
    // the array.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = 0; i < hashes.size(); ++i) {
        if (i + kAhead < hashes.size()) {
            __builtin_prefetch(&slots_[Stored(hashes[i + kAhead]) & mask], 1);
        }
        Insert(hashes[i]);
    }
}

bool NameHashSet::Contains(std::uint64_t hash) const {
    if (slots_.empty()) {
        return false;
    }
    const std::uint64_t stored = Stored(hash);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = stored & mask;; i = (i + 1) & mask) {
        if (slots_[i] == stored) {
            return true;
        }
        if (slots_[i] == 0) {
            return false;
        }
    }
}

void NameHashSet::Clear() {
    std::fill(slots_.begin(), slots_.end(), 0);
    count_ = 0;
}

void NameHashSet::Release() {
    slots_ = {};
    count_ = 0;
}
