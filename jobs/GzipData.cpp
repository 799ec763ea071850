/*
 * Recognises gzip data by its two magic bytes, inflates every member of an in-memory gzip stream
 * with zlib under a size cap, and compresses bytes into one gzip member that GunzipData reads
 * back.
 */
#include "jobs/GzipData.h"

#include <zlib.h>

bool LooksGzip(std::string_view bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
           static_cast<unsigned char>(bytes[1]) == 0x8B;
}

std::optional<std::string> GunzipData(std::string_view bytes, std::size_t limit) {
    z_stream stream{};
    // Window bits 15 + 16 make zlib expect a gzip header and trailer rather than a raw or zlib
    // stream.
    if (inflateInit2(&stream, 15 + 16) != Z_OK) {
        return std::nullopt;
    }
    std::string out;
    char buffer[1 << 16];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    bool ok = true;
    bool ended = false;
    while (ok) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        const int rc = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
        // The cap is checked after each 64 KiB chunk is appended, so the output may pass `limit`
        // by up to one buffer before the call gives up with nullopt.
        if (out.size() > limit) {
            ok = false;
        } else if (rc == Z_STREAM_END) {
            ended = true;
            // Another member may follow (concatenated gzip files are one file).
            if (stream.avail_in == 0 ||
                !LooksGzip(std::string_view(reinterpret_cast<const char*>(stream.next_in),
                                            stream.avail_in))) {
                // Trailing bytes that do not start with 1F 8B are ignored, and the members
                // inflated so far are returned.
                break;
            }
            ended = false;
            ok = inflateReset(&stream) == Z_OK;
        } else if (rc != Z_OK) {
            ok = false;  // damaged data, or input that ends inside a member
        }
    }
    inflateEnd(&stream);
    if (!ok || !ended) {
        return std::nullopt;
    }
    return out;
}

std::string GzipData(std::string_view bytes, int level) {
    z_stream stream{};
    deflateInit2(&stream, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // The buffer is sized from deflateBound so that the single Z_FINISH call can write the whole
    // member; it is then cut to total_out.
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}
