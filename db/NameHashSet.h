#pragma once
// A set of 64-bit name hashes in one flat array (open addressing, linear probing): no node to
// allocate per name, so that a flush can hold the hashes of a few million names cheaply. It
// answers "maybe present" or "surely absent"; the caller confirms a maybe.

#include <cstddef>
#include <cstdint>
#include <vector>

class NameHashSet {
  public:
    // Room for `count` hashes without growing.
    void Reserve(std::size_t count);
    void Insert(std::uint64_t hash);
    // Inserts every hash, asking for the slots of the next few while placing one.
    void InsertAll(const std::vector<std::uint64_t>& hashes);
    bool Contains(std::uint64_t hash) const;
    void Clear();    // no hash, the room kept
    void Release();  // no hash, no room

  private:
    static std::uint64_t Stored(std::uint64_t hash) { return hash == 0 ? 1 : hash; }
    void Grow();

    std::vector<std::uint64_t> slots_;  // 0: empty; a power of two in size, at most half full
    std::size_t count_ = 0;
};
