/*
 * Reads a file from disk and hands its uncompressed text to a sink in blocks of up to 1 MiB, with
 * reading and inflating on a second thread. Read sniffs the first bytes with FormatOf, starts a
 * thread running the matching Producer method, and pops blocks from a BlockQueue on the caller's
 * thread, calling progress and then the sink for each. The queue holds at most four blocks, so the
 * reader waits when parsing falls behind. A refusal by the consumer cancels the queue, which makes
 * the producer's next Push fail and its method return. Producer::done is written by the reader and
 * read by the consumer, so it goes through a mutex.
 */
#include "db/SignalsFileReader.h"

#include <minizip/unzip.h>
#include <zlib.h>

#include <sys/stat.h>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Each block holds up to 1 MiB of text; with kQueueDepth at most four wait in the queue, besides
// the one each side holds.
constexpr std::size_t kBlockSize = 1 << 20;
constexpr std::size_t kQueueDepth = 4;

// Blocks of text handed from the reading thread to the parsing one.
class BlockQueue {
  public:
    // False once the consumer has given up.
    bool Push(std::vector<char> block) {
        std::unique_lock lock(m_mutex);
        // Waits while four blocks are queued; Cancel wakes it so a reader cannot stay blocked once
        // the consumer stops popping.
        m_space.wait(lock, [&] { return m_queue.size() < kQueueDepth || m_cancelled; });
        if (m_cancelled)
            return false;
        m_queue.push_back(std::move(block));
        // The consumer may be waiting in Pop on an empty queue.
        m_ready.notify_one();
        return true;
    }
    // Called by the reader thread when it has nothing more to push, whether it finished or failed;
    // blocks already queued are still handed out.
    void Close() {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_ready.notify_all();
    }
    void Cancel() {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
        m_space.notify_all();
    }
    // False at the end.
    bool Pop(std::vector<char>& block) {
        std::unique_lock lock(m_mutex);
        // Returns false only when the queue is both empty and closed, so a closed queue still
        // gives out every block first.
        m_ready.wait(lock, [&] { return !m_queue.empty() || m_closed; });
        if (m_queue.empty())
            return false;
        block = std::move(m_queue.front());
        m_queue.pop_front();
        // Frees a place for a producer waiting in Push.
        m_space.notify_one();
        return true;
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_space;
    std::deque<std::vector<char>> m_queue;
    bool m_closed = false;
    bool m_cancelled = false;
};

struct Producer {
    explicit Producer(BlockQueue& target) : queue(target) {}

    BlockQueue& queue;
    // The file size in bytes, set before the reader thread starts and only read afterwards.
    std::uint64_t total = 0;
    std::uint64_t done = 0;  // compressed bytes read, for the progress
    std::mutex doneMutex;
    std::string error;

    void SetDone(std::uint64_t value) {
        std::lock_guard lock(doneMutex);
        done = value;
    }
    std::uint64_t Done() {
        std::lock_guard lock(doneMutex);
        return done;
    }

    bool Plain(std::FILE* file) {
        std::uint64_t read = 0;
        while (true) {
            // A fresh vector per block, since its buffer is moved into the queue.
            std::vector<char> block(kBlockSize);
            const std::size_t got = std::fread(block.data(), 1, block.size(), file);
            // fread returns 0 both at the end and on an error; ferror below tells the two apart.
            if (got == 0)
                break;
            read += got;
            SetDone(read);
            block.resize(got);
            if (!queue.Push(std::move(block)))
                return false;
        }
        if (std::ferror(file)) {
            error = "read error";
            return false;
        }
        return true;
    }

    bool Gzip(std::FILE* file) {
        z_stream stream{};
        // Window bits 15 plus 32 let zlib detect a gzip or zlib header by itself.
        if (inflateInit2(&stream, 15 + 32) != Z_OK) {
            error = "cannot start inflating";
            return false;
        }
        std::vector<unsigned char> in(kBlockSize);
        std::uint64_t read = 0;
        bool ok = true;
        bool ended = false;  // the last member ended
        while (ok) {
            // Input is refilled only once inflate has used all of the previous read, so one read
            // can feed several output blocks when the data expands.
            if (stream.avail_in == 0) {
                const std::size_t got = std::fread(in.data(), 1, in.size(), file);
                if (got == 0)
                    break;
                read += got;
                SetDone(read);
                stream.next_in = in.data();
                stream.avail_in = static_cast<uInt>(got);
            }
            // Runs only when input is left, or more was read, after a member ended; if the file
            // ends right after a member, the loop breaks above with ended still true.
            if (ended) {
                // Another gzip member follows the one that ended.
                inflateReset(&stream);
                ended = false;
            }
            std::vector<char> block(kBlockSize);
            stream.next_out = reinterpret_cast<Bytef*>(block.data());
            stream.avail_out = static_cast<uInt>(block.size());
            const int result = inflate(&stream, Z_NO_FLUSH);
            if (result == Z_STREAM_END) {
                ended = true;
            } else if (result != Z_OK && result != Z_BUF_ERROR) {
                error = std::string("corrupt gzip data: ") + (stream.msg ? stream.msg : "?");
                ok = false;
                break;
            }
            // Only the bytes inflate wrote are kept, and an empty block is not queued.
            block.resize(block.size() - stream.avail_out);
            if (!block.empty() && !queue.Push(std::move(block))) {
                inflateEnd(&stream);
                return false;
            }
        }
        if (ok && std::ferror(file)) {
            error = "read error";
            ok = false;
        }
        // A file that ends inside a member leaves ended false; this is how a truncated download is
        // reported.
        if (ok && !ended) {
            error = "the gzip data ends early (a truncated file?)";
            ok = false;
        }
        inflateEnd(&stream);
        return ok;
    }

    bool Zip(const std::string& path) {
        unzFile zip = unzOpen64(path.c_str());
        if (!zip) {
            error = "cannot open the zip archive";
            return false;
        }
        // Only the first entry of the archive is read.
        bool ok = unzGoToFirstFile(zip) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK;
        if (!ok) {
            error = "the zip archive holds no readable file";
            unzClose(zip);
            return false;
        }
        unz_file_info64 info{};
        unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0);
        std::uint64_t compressed = 0;
        while (true) {
            std::vector<char> block(kBlockSize);
            const int got =
                unzReadCurrentFile(zip, block.data(), static_cast<unsigned>(kBlockSize));
            if (got < 0) {
                error = "corrupt zip data";
                ok = false;
                break;
            }
            if (got == 0)
                break;
            block.resize(static_cast<std::size_t>(got));
            // minizip tells the compressed position only roughly; scale by the uncompressed one.
            if (info.uncompressed_size > 0) {
                compressed += static_cast<std::uint64_t>(got);
                // total is the size of the zip on disk, and done is total scaled by the share of
                // the entry already read: a 10 MB archive holding 40 MB reports 5 MB after 20 MB.
                // The min keeps done at most total if more bytes come out than the entry states;
                // an entry size of 0 leaves progress unreported.
                SetDone(total * std::min<std::uint64_t>(compressed, info.uncompressed_size) /
                        info.uncompressed_size);
            }
            if (!queue.Push(std::move(block))) {
                ok = false;
                break;
            }
        }
        // A checksum mismatch only counts when reading went well, so an earlier error or a cancel
        // keeps its own reason.
        if (unzCloseCurrentFile(zip) == UNZ_CRCERROR && ok) {
            error = "the zip archive's checksum does not match";
            ok = false;
        }
        unzClose(zip);
        return ok;
    }
};

}  // namespace

SignalsFileReader::Format SignalsFileReader::FormatOf(std::string_view firstBytes) {
    // 0x1f 0x8b opens every gzip member and "PK\x03\x04" a zip local file header; anything else,
    // an empty file too, is read as plain text.
    if (firstBytes.size() >= 2 && static_cast<unsigned char>(firstBytes[0]) == 0x1f &&
        static_cast<unsigned char>(firstBytes[1]) == 0x8b)
        return Format::Gzip;
    if (firstBytes.substr(0, 4) == std::string_view("PK\x03\x04", 4))
        return Format::Zip;
    return Format::Plain;
}

bool SignalsFileReader::Read(const std::string& path, const Sink& sink, const Progress& progress) {
    m_stopped = false;
    m_error.clear();
    // The "e" mode flag is the glibc extension that opens the file with O_CLOEXEC.
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (!file) {
        m_error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    fstat(fileno(file), &info);
    char head[4] = {};
    const std::size_t headSize = std::fread(head, 1, sizeof head, file);
    // The peeked bytes are put back so the plain and gzip readers see the file from its start; the
    // zip reader opens the path anew.
    std::rewind(file);
    m_format = FormatOf(std::string_view(head, headSize));

    BlockQueue queue;
    Producer producer(queue);
    producer.total = static_cast<std::uint64_t>(info.st_size);
    bool produced = false;
    // The lambda captures locals by reference; they outlive it because the thread is joined below
    // before Read returns.
    std::thread reader([&] {
        switch (m_format) {
            case Format::Plain:
                produced = producer.Plain(file);
                break;
            case Format::Gzip:
                produced = producer.Gzip(file);
                break;
            case Format::Zip:
                produced = producer.Zip(path);
                break;
        }
        queue.Close();
    });
    std::vector<char> block;
    bool consumed = true;
    while (queue.Pop(block)) {
        // Progress is asked before each block is passed on; a false there is recorded as a stop,
        // while a false from the sink counts as a refusal.
        if (consumed && progress && !progress(producer.Done(), producer.total)) {
            consumed = false;
            m_stopped = true;
        }
        if (consumed && !sink(std::string_view(block.data(), block.size())))
            consumed = false;
        if (!consumed) {
            // Wakes a reader blocked in Push so its method returns false and it closes the queue.
            queue.Cancel();
            break;
        }
    }
    // Let the reader finish or notice the cancel.
    while (queue.Pop(block)) {
    }
    reader.join();
    std::fclose(file);
    // A consumer stop is reported ahead of any reader error, since cancelling makes the reader
    // fail too.
    if (!consumed) {
        if (m_error.empty())
            m_error = m_stopped ? "stopped" : "the text was refused";
        return false;
    }
    if (!produced) {
        m_error = path + ": " + producer.error;
        return false;
    }
    // A last call with done equal to total marks completion; its return value is ignored.
    if (progress)
        progress(producer.total, producer.total);
    return true;
}
