/*
 * Streams a zone file from disk as text, inflating it when its first two bytes are the gzip magic.
 * Open reads the first input block to decide the mode; Read then copies plain bytes or inflates
 * into the caller's buffer, with FillInput refilling the one shared input block. Concatenated gzip
 * members are inflated in turn, and any error sets m_error, after which Read returns 0.
 */
#include "jobs/ZoneFileReader.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cstring>

namespace {
// Bytes read from disk at a time; the input held never exceeds one such block.
constexpr std::size_t kInputBlock = std::size_t{1} << 18;
}

// Owns the zlib stream; inflateEnd runs only when inflateInit2 succeeded.
struct ZoneFileReader::Inflater {
    z_stream stream{};
    bool initialised = false;
    ~Inflater() {
        if (initialised) {
            inflateEnd(&stream);
        }
    }
};

ZoneFileReader::ZoneFileReader() : m_inflater(std::make_unique<Inflater>()) {}

ZoneFileReader::~ZoneFileReader() {
    if (m_file != nullptr) {
        std::fclose(m_file);
    }
}

bool ZoneFileReader::Open(const std::string& path) {
    m_file = std::fopen(path.c_str(), "rb");
    if (m_file == nullptr) {
        m_error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    // When fstat fails, FileSize stays 0.
    if (fstat(fileno(m_file), &info) == 0) {
        m_fileSize = static_cast<std::uint64_t>(info.st_size);
    }
    m_input.resize(kInputBlock);
    if (!FillInput()) {
        // An empty file opens fine and reads as empty; only a read error makes this false.
        return m_error.empty();
    }
    m_gzip = m_input.size() - m_inputAt >= 2 && static_cast<unsigned char>(m_input[0]) == 0x1F &&
             static_cast<unsigned char>(m_input[1]) == 0x8B;
    if (m_gzip) {
        // 15 + 16: the largest window, with gzip headers and trailers expected.
        if (inflateInit2(&m_inflater->stream, 15 + 16) != Z_OK) {
            m_error = "zlib could not start";
            return false;
        }
        m_inflater->initialised = true;
        m_memberOpen = true;
    }
    return true;
}

bool ZoneFileReader::FillInput() {
    if (m_fileEnded) {
        return false;
    }
    // m_input is cut back to the bytes read, so its size marks the end of valid input.
    m_input.resize(kInputBlock);
    const std::size_t n = std::fread(m_input.data(), 1, kInputBlock, m_file);
    m_input.resize(n);
    m_inputAt = 0;
    m_fileRead += n;
    // A short read marks the end but its bytes still count; the next call returns false.
    if (n < kInputBlock) {
        if (std::ferror(m_file) != 0) {
            m_error = std::string("read error: ") + std::strerror(errno);
        }
        m_fileEnded = true;
    }
    return n > 0;
}

std::size_t ZoneFileReader::Read(char* buffer, std::size_t capacity) {
    if (!m_error.empty() || m_file == nullptr) {
        return 0;
    }
    if (!m_gzip) {
        std::size_t copied = 0;
        while (copied < capacity) {
            if (m_inputAt == m_input.size() && !FillInput()) {
                break;
            }
            const std::size_t n = std::min(capacity - copied, m_input.size() - m_inputAt);
            std::memcpy(buffer + copied, m_input.data() + m_inputAt, n);
            copied += n;
            m_inputAt += n;
        }
        return copied;
    }
    z_stream& stream = m_inflater->stream;
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = static_cast<uInt>(capacity);
    while (stream.avail_out > 0) {
        // Input running out inside a member means a truncated file; after a finished member it is
        // the normal end.
        if (m_inputAt == m_input.size() && !FillInput()) {
            if (m_memberOpen && m_error.empty()) {
                m_error = "the gzip file is cut short";
            }
            break;
        }
        if (!m_memberOpen) {
            // Bytes after a finished member: another member, or trailing zeros some tools
            // pad with.
            if (static_cast<unsigned char>(m_input[m_inputAt]) != 0x1F) {
                // The rest of this block is passed over; the next block is checked the same way at
                // its first byte.
                m_inputAt = m_input.size();
                continue;
            }
            if (inflateReset(&stream) != Z_OK) {
                m_error = "zlib could not restart";
                break;
            }
            m_memberOpen = true;
        }
        stream.next_in = reinterpret_cast<Bytef*>(m_input.data() + m_inputAt);
        stream.avail_in = static_cast<uInt>(m_input.size() - m_inputAt);
        const int rc = inflate(&stream, Z_NO_FLUSH);
        // inflate leaves avail_in at the bytes it did not consume.
        m_inputAt = m_input.size() - stream.avail_in;
        if (rc == Z_STREAM_END) {
            m_memberOpen = false;
        } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
            m_error = std::string("damaged gzip data: ") + (stream.msg ? stream.msg : "inflate");
            break;
        }
    }
    const std::size_t produced = capacity - stream.avail_out;
    // Bytes already inflated are not returned once an error is set.
    return m_error.empty() ? produced : 0;
}
