/*
 * Finds the delegated names that left and came in between an older and a newer zone file. Run
 * normalises the TLD and probes both files, then tries MergeZones: two MergeSide threads run
 * ReadZoneNames, which turns lines into distinct registrable names and flags whether they stay in
 * OrderKey order, and pass batches through a bounded BatchQueue to one merge loop. If either file
 * breaks the order, Run falls back to HashZones, which hashes both files in parallel, diffs the
 * sorted hash sets and rereads the files with CollectNames to recover the differing names as text.
 * All reading threads report into one SharedProgress.
 */
#include "jobs/ZoneDiff.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_set>

#include "jobs/ZoneFileReader.h"
#include "jobs/ZoneLine.h"

namespace {

// Bytes of decompressed text taken per read; a line with no newline within this many bytes is
// dropped.
constexpr std::size_t kBlock = std::size_t{1} << 20;
// Names per batch sent from a reading thread to the merge; a batch goes out sooner when the order
// breaks.
constexpr std::size_t kBatchNames = 16384;
// How many batches a reading thread may run ahead of the merge before Push blocks.
constexpr std::size_t kQueueBatches = 8;

// Both hashing passes run in one process, so a name gives the same value in both files and in both
// passes.
std::uint64_t HashName(std::string_view name) {
    return std::hash<std::string_view>{}(name);
}

// A name without its last label: all names of one zone share the TLD, and registry files list
// them in the order of the labels below it ("a" before "a-b", whereas the whole names "a.com"
// and "a-b.com" compare the other way).
std::string_view OrderKey(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

// ASCII only; every other byte is left as it is.
std::string LowerText(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// Progress of both files, reported by whichever reading thread moves it on by 1 %.
class SharedProgress {
  public:
    SharedProgress(const ZoneDiffOptions& options, std::uint64_t total)
        : m_callback(options.progress), m_total(total) {}
    // Without a callback nothing is counted and the lock is never taken.
    void Add(std::uint64_t bytes) {
        if (!m_callback) {
            return;
        }
        std::lock_guard lock(m_mutex);
        m_read += bytes;
        // Reports once the unreported bytes reach 1 % of the total: with a total of 1,000,000,
        // after each 10,000 bytes or more. A total of zero reports on every call. The callback
        // runs under the lock, which keeps two calls from overlapping.
        if (m_total == 0 || (m_read - m_reported) * 100 >= m_total) {
            m_reported = m_read;
            m_callback(m_read, m_total);
        }
    }

  private:
    std::function<void(std::uint64_t, std::uint64_t)> m_callback;
    std::mutex m_mutex;
    std::uint64_t m_total;
    std::uint64_t m_read = 0;
    std::uint64_t m_reported = 0;
};

// What one reading of a file ended with: `sorted` turns false at the first name ordering before
// its predecessor, `aborted` is set by a stop request or by `onName` ending the reading, and `tld`
// is the one given or learnt.
struct StreamStatus {
    std::string error;
    std::string tld;
    std::size_t names = 0;
    bool sorted = true;
    bool aborted = false;
};

// Reads the delegated names of one zone file in file order, each distinct name once in a row
// (a name's NS records stand together), and hands each to `onName`; `onName` returns false to
// end the reading early.
template <typename OnName>
StreamStatus ReadZoneNames(const std::string& path, std::string tld, const ZoneDiffOptions& options,
                           SharedProgress* progress, OnName&& onName) {
    StreamStatus status;
    ZoneFileReader reader;
    if (!reader.Open(path)) {
        status.error = reader.Error();
        return status;
    }
    std::string block(kBlock, '\0');
    std::size_t kept = 0;  // bytes of an unfinished line at the start of the block
    std::string previous;
    bool havePrevious = false;
    std::string slow;
    std::uint64_t fileRead = 0;
    // Returns false only when `onName` does; every line that is passed over returns true.
    auto handleLine = [&](std::string_view line) -> bool {
        // Until a TLD is known, lines are searched for an SOA owner, or else the last label of an
        // NS owner ("example.com" gives "com"); lines before that one are passed over.
        if (tld.empty()) {
            std::string_view apex = SoaOwner(line);
            if (apex.empty()) {
                const std::string_view owner = NsRecordOwner(line);
                const std::size_t dot = owner.rfind('.');
                apex = dot == std::string_view::npos ? std::string_view() : owner.substr(dot + 1);
            }
            if (apex.empty()) {
                return true;
            }
            tld = LowerText(apex);
        }
        const std::string_view owner = NsRecordOwner(line);
        // The apex itself ("com" with TLD "com") or anything shorter is no delegation below the
        // TLD.
        if (owner.size() <= tld.size() + 1) {
            return true;
        }
        // The common case: a lower-case name one label below the TLD is its own registrable
        // name; anything else goes through the full rule.
        std::string_view name = owner;
        const std::string_view below = owner.substr(0, owner.size() - tld.size() - 1);
        // "abc.com" with TLD "com" is plain; "ABC.com" or "a.b.com" go through
        // RegistrableZoneName.
        const bool plain =
            owner[below.size()] == '.' && owner.ends_with(tld) &&
            below.find('.') == std::string_view::npos &&
            std::none_of(owner.begin(), owner.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
        if (!plain) {
            // `slow` owns the text so `name` stays valid until the next line; an empty result
            // means the line is passed over.
            slow = RegistrableZoneName(owner, tld);
            if (slow.empty()) {
                return true;
            }
            name = slow;
        }
        if (havePrevious) {
            const std::string_view last = previous;
            // Only adjacent repeats are dropped: three NS lines for "abc.com" in a row hand it on
            // once.
            if (name == last) {
                return true;
            }
            // Uses the same key as the merge; once false it stays false for the rest of the file.
            if (status.sorted && OrderKey(name) < OrderKey(last)) {
                status.sorted = false;
            }
        }
        // A copy, because `name` points into the block or `slow`, both overwritten by later lines.
        previous.assign(name);
        havePrevious = true;
        ++status.names;
        return onName(name, status.sorted);
    };
    while (true) {
        // A stop request is seen once per block, before the next read.
        if (options.stop != nullptr && options.stop->load(std::memory_order_relaxed)) {
            status.aborted = true;
            return status;
        }
        const std::size_t n = reader.Read(block.data() + kept, block.size() - kept);
        if (progress != nullptr) {
            // Progress counts bytes of the file on disk (compressed bytes for gzip), matching the
            // totals taken from FileSize.
            progress->Add(reader.FileBytesRead() - fileRead);
            fileRead = reader.FileBytesRead();
        }
        if (n == 0) {
            if (!reader.Error().empty()) {
                status.error = path + ": " + reader.Error();
                return status;
            }
            // At the end of the file an unterminated last line is still handled.
            if (kept > 0 && !handleLine(std::string_view(block.data(), kept))) {
                status.aborted = true;
            }
            break;
        }
        const std::size_t size = kept + n;
        std::size_t start = 0;
        // Each full line is handled in place; bytes after the last newline stay for the next read.
        while (start < size) {
            const void* end = std::memchr(block.data() + start, '\n', size - start);
            if (end == nullptr) {
                break;
            }
            const std::size_t stop = static_cast<const char*>(end) - block.data();
            if (!handleLine(std::string_view(block.data() + start, stop - start))) {
                status.aborted = true;
                // Set on this early return too, since the assignment after the loop is skipped.
                status.tld = tld;
                return status;
            }
            start = stop + 1;
        }
        kept = size - start;
        if (kept == block.size()) {
            // A "line" as long as the whole block is no record: drop it.
            kept = 0;
        } else if (kept > 0) {
            // The unfinished line moves to the front so the next read appends its rest right after
            // it.
            std::memmove(block.data(), block.data() + start, kept);
        }
    }
    status.tld = tld;
    return status;
}

// ---------------------------------------------------------------- merging pass

struct NameBatch {
    // All names end to end in one string; ends[i] is where name i stops. For "a.com" and "bb.com":
    // text "a.combb.com", ends {5, 11}, so Name(1) spans offsets 5 to 11.
    std::string text;
    std::vector<std::uint32_t> ends;
    // `sorted` false marks the batch holding the first out-of-order name; `last` marks the file's
    // final batch, which may be empty.
    bool sorted = true;
    bool last = false;
    std::string_view Name(std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : ends[i - 1];
        return std::string_view(text).substr(begin, ends[i] - begin);
    }
};

class BatchQueue {
  public:
    // False when the reader on the other side has given up.
    bool Push(NameBatch batch) {
        std::unique_lock lock(m_mutex);
        // Blocks the reading thread while the queue is full, until the merge pops a batch or the
        // queue is closed.
        m_space.wait(lock, [&] { return m_closed || m_batches.size() < kQueueBatches; });
        if (m_closed) {
            return false;
        }
        m_batches.push_back(std::move(batch));
        m_ready.notify_one();
        return true;
    }
    NameBatch Pop() {
        std::unique_lock lock(m_mutex);
        // Waits only for a batch, not for Close, so the consumer must stop popping after a batch
        // marked last or unsorted, as Peek does; the reading thread ends with a last batch unless
        // its Push failed.
        m_ready.wait(lock, [&] { return !m_batches.empty(); });
        NameBatch batch = std::move(m_batches.front());
        m_batches.pop_front();
        m_space.notify_one();
        return batch;
    }
    // Wakes a reader blocked in Push, which then returns false and ends its reading.
    void Close() {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_space.notify_all();
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_space;
    std::deque<NameBatch> m_batches;
    bool m_closed = false;
};

// One side of the merge: the batches of one file, read on a thread of their own.
class MergeSide {
  public:
    MergeSide(const std::string& path, const std::string& tld, const ZoneDiffOptions& options,
              SharedProgress& progress) {
        // Starts in the body, after every member is constructed; it writes m_status, which is read
        // only after the join in Finish, and uses `options` and `progress` by reference, so both
        // must outlive this side.
        m_thread = std::thread([this, path, tld, &options, &progress] {
            NameBatch batch;
            bool open = true;
            m_status = ReadZoneNames(
                path, tld, options, &progress, [&](std::string_view name, bool sorted) {
                    batch.text.append(name);
                    batch.ends.push_back(static_cast<std::uint32_t>(batch.text.size()));
                    batch.sorted = batch.sorted && sorted;
                    // A batch goes out when full, or at once when a name breaks the order so the
                    // merge learns of it; returning false then ends the file's reading.
                    if (batch.ends.size() < kBatchNames && sorted) {
                        return true;
                    }
                    open = m_queue.Push(std::move(batch));
                    batch = NameBatch{};
                    return open && sorted;
                });
            // Every ending of the reading (end of file, error, stop, broken order) pushes a final
            // batch marked last, unless the queue was closed.
            if (open) {
                batch.last = true;
                m_queue.Push(std::move(batch));
            }
        });
    }
    // Closing first frees a reader blocked in Push, so the join cannot wait forever.
    ~MergeSide() {
        m_queue.Close();
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    // The next name, or nullopt at the end of the file (or when it turned out unordered).
    std::optional<std::string_view> Peek() {
        // Loops past empty batches; m_at indexes names in the current batch.
        while (m_at >= m_batch.ends.size()) {
            // An exhausted batch that was last or unsorted ends this side, and no further Pop is
            // made.
            if (m_batch.last || !m_batch.sorted) {
                m_ordered = m_ordered && m_batch.sorted;
                return std::nullopt;
            }
            m_batch = m_queue.Pop();
            m_at = 0;
            // Names of an unsorted batch are never handed out, not even those before the break.
            if (!m_batch.sorted) {
                m_ordered = false;
                return std::nullopt;
            }
        }
        return m_batch.Name(m_at);
    }
    void Next() { ++m_at; }
    bool Ordered() const { return m_ordered; }
    // Joins the reading thread; its status is then final.
    const StreamStatus& Finish() {
        // Closing frees a reader blocked on a full queue when the merge stopped before the end;
        // after the join m_status is final.
        m_queue.Close();
        if (m_thread.joinable()) {
            m_thread.join();
        }
        return m_status;
    }

  private:
    BatchQueue m_queue;
    std::thread m_thread;
    StreamStatus m_status;
    NameBatch m_batch;
    std::size_t m_at = 0;
    bool m_ordered = true;
};

// The merging pass: true when both files were in name order (the result is then complete).
bool MergeZones(const std::string& oldPath, const std::string& newPath,
                const ZoneDiffOptions& options, SharedProgress& progress, ZoneDiffResult& result) {
    // Both sides must order names the same way, so the TLD is learnt before the threads start
    // when the caller did not give it: the first side's status says which one it read.
    MergeSide older(oldPath, options.tld, options, progress);
    // Both reading threads run from here on, each filling its own queue.
    MergeSide newer(newPath, options.tld, options, progress);
    std::vector<std::string> removed;
    std::vector<std::string> added;
    std::size_t addedCount = 0;
    while (true) {
        const auto a = older.Peek();
        const auto b = newer.Peek();
        if (!a && !b) {
            break;
        }
        // Peek returns nullopt for an unordered side, so this check must precede the comparison,
        // or the other side's remaining names would count as removed or added.
        if (!older.Ordered() || !newer.Ordered()) {
            break;  // the result would be wrong: the caller compares by hashes instead
        }
        int order = 0;
        if (!a) {
            order = 1;
        } else if (!b) {
            order = -1;
        } else {
            const std::string_view aKey = OrderKey(*a);
            const std::string_view bKey = OrderKey(*b);
            // Compares names without their last label, the order the merge relies on.
            order = aKey < bKey ? -1 : (bKey < aKey ? 1 : 0);
        }
        // A key only in the older file left the zone, one only in the newer came in; equal keys
        // advance both sides.
        if (order < 0) {
            removed.emplace_back(*a);
            older.Next();
        } else if (order > 0) {
            ++addedCount;
            if (options.listAdded) {
                added.emplace_back(*b);
            }
            newer.Next();
        } else {
            older.Next();
            newer.Next();
        }
    }
    const bool ordered = older.Ordered() && newer.Ordered();
    const StreamStatus oldStatus = older.Finish();
    const StreamStatus newStatus = newer.Finish();
    result.error = !oldStatus.error.empty() ? oldStatus.error : newStatus.error;
    // A stop request counts even when both files were read to the end.
    result.stopped = options.stop != nullptr && options.stop->load();
    // True for a final result (an error or a stop), false only for files out of order, which sends
    // Run to the hashing passes.
    if (!result.error.empty() || result.stopped || !ordered) {
        return !result.error.empty() || result.stopped;
    }
    if (!oldStatus.tld.empty() && !newStatus.tld.empty() && oldStatus.tld != newStatus.tld) {
        result.error = "the two files are zones of different TLDs (" + oldStatus.tld + ", " +
                       newStatus.tld + ")";
        return true;
    }
    result.tld = !oldStatus.tld.empty() ? oldStatus.tld : newStatus.tld;
    // The merge runs in OrderKey order, which differs from plain string order: "a-b.com" sorts
    // before "a.com" as a whole string ('-' before '.'), yet its key "a-b" comes after "a".
    // Sorting gives the same order as the hashing passes.
    std::sort(removed.begin(), removed.end());
    std::sort(added.begin(), added.end());
    result.removed = std::move(removed);
    result.added = std::move(added);
    result.addedCount = addedCount;
    result.oldNames = oldStatus.names;
    result.newNames = newStatus.names;
    result.merged = true;
    result.ok = true;
    return true;
}

// ---------------------------------------------------------------- hashing passes

struct HashedZone {
    StreamStatus status;
    std::vector<std::uint64_t> hashes;  // sorted, each once
};

// Keeps 8 bytes a name; the sort and unique also fold repeats that were not adjacent.
HashedZone HashZone(const std::string& path, const std::string& tld, const ZoneDiffOptions& options,
                    SharedProgress* progress) {
    HashedZone zone;
    zone.status = ReadZoneNames(path, tld, options, progress, [&](std::string_view name, bool) {
        zone.hashes.push_back(HashName(name));
        return true;
    });
    std::sort(zone.hashes.begin(), zone.hashes.end());
    zone.hashes.erase(std::unique(zone.hashes.begin(), zone.hashes.end()), zone.hashes.end());
    zone.hashes.shrink_to_fit();
    return zone;
}

// The names of `path` whose hashes are in `wanted` (sorted), sorted and each once.
StreamStatus CollectNames(const std::string& path, const std::string& tld,
                          const ZoneDiffOptions& options, SharedProgress& progress,
                          const std::vector<std::uint64_t>& wanted,
                          std::vector<std::string>& names) {
    const StreamStatus status =
        ReadZoneNames(path, tld, options, &progress, [&](std::string_view name, bool) {
            // Only names with a wanted hash are kept as text; every other name costs one hash and
            // one binary search.
            if (std::binary_search(wanted.begin(), wanted.end(), HashName(name))) {
                names.emplace_back(name);
            }
            return true;
        });
    // A name may appear again later in an unordered file, so repeats are folded here.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return status;
}

// First pass hashes both files at once, the newer on a second thread; the second pass rereads a
// file only when it has names to recover.
void HashZones(const std::string& oldPath, const std::string& newPath,
               const ZoneDiffOptions& options, SharedProgress& progress, ZoneDiffResult& result) {
    HashedZone older;
    HashedZone newer;
    {
        std::thread other([&] { newer = HashZone(newPath, options.tld, options, &progress); });
        older = HashZone(oldPath, options.tld, options, &progress);
        other.join();
    }
    // An error comes before a stop, and the older file's error before the newer's.
    result.error = !older.status.error.empty() ? older.status.error : newer.status.error;
    if (!result.error.empty()) {
        return;
    }
    if (older.status.aborted || newer.status.aborted) {
        result.stopped = true;
        return;
    }
    if (!older.status.tld.empty() && !newer.status.tld.empty() &&
        older.status.tld != newer.status.tld) {
        result.error = "the two files are zones of different TLDs (" + older.status.tld + ", " +
                       newer.status.tld + ")";
        return;
    }
    result.tld = !older.status.tld.empty() ? older.status.tld : newer.status.tld;
    // Counts of distinct hashes.
    result.oldNames = older.hashes.size();
    result.newNames = newer.hashes.size();
    // set_difference needs both vectors sorted, which HashZone ensures: `gone` holds hashes only
    // in the older file, `came` only in the newer.
    std::vector<std::uint64_t> gone;
    std::set_difference(older.hashes.begin(), older.hashes.end(), newer.hashes.begin(),
                        newer.hashes.end(), std::back_inserter(gone));
    std::vector<std::uint64_t> came;
    std::set_difference(newer.hashes.begin(), newer.hashes.end(), older.hashes.begin(),
                        older.hashes.end(), std::back_inserter(came));
    result.addedCount = came.size();
    // The hash vectors are released before the second pass, which needs only `gone` and `came`.
    older = HashedZone{};
    newer = HashedZone{};
    // Without listAdded the newer file is not read a second time; addedCount is already set.
    if (!options.listAdded) {
        came.clear();
    }
    // The second pass: only the names that differ are kept as text.
    StreamStatus oldStatus;
    StreamStatus newStatus;
    {
        // The second pass uses the TLD the first pass settled on, so both rereads pick out the
        // same names as before.
        std::thread other([&] {
            if (!came.empty()) {
                newStatus =
                    CollectNames(newPath, result.tld, options, progress, came, result.added);
            }
        });
        if (!gone.empty()) {
            oldStatus = CollectNames(oldPath, result.tld, options, progress, gone, result.removed);
        }
        other.join();
    }
    result.error = !oldStatus.error.empty() ? oldStatus.error : newStatus.error;
    result.stopped = oldStatus.aborted || newStatus.aborted;
    result.ok = result.error.empty() && !result.stopped;
}

}  // namespace

ZoneDiffResult ZoneDiff::Run(const std::string& oldPath, const std::string& newPath,
                             const ZoneDiffOptions& given) {
    // A copy, so the TLD can be normalised.
    ZoneDiffOptions options = given;
    options.tld = LowerText(options.tld);
    // Dots are stripped at either end after lower-casing: ".COM." becomes "com".
    while (!options.tld.empty() && (options.tld.front() == '.' || options.tld.back() == '.')) {
        options.tld.erase(options.tld.front() == '.' ? 0 : options.tld.size() - 1, 1);
    }
    std::uint64_t total = 0;
    // Both files are opened once up front so a missing file fails before any thread starts, and
    // their sizes make up the progress total.
    for (const std::string* path : {&oldPath, &newPath}) {
        ZoneFileReader probe;
        if (!probe.Open(*path)) {
            ZoneDiffResult failed;
            failed.error = probe.Error();
            return failed;
        }
        total += probe.FileSize();
    }
    ZoneDiffResult result;
    {
        SharedProgress progress(options, total);
        // The first progress object dies with this scope; a false return means a file was out of
        // order.
        if (!options.compareByHashes && MergeZones(oldPath, newPath, options, progress, result)) {
            return result;
        }
    }
    // Not in name order: compare by hashes instead.
    result = ZoneDiffResult{};
    // Twice the total, because the hashing passes may read each file twice.
    SharedProgress progress(options, 2 * total);
    HashZones(oldPath, newPath, options, progress, result);
    return result;
}
