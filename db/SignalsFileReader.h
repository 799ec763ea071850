#pragma once
// Streams the text of a downloaded list file to a consumer: gzip (one member or several),
// a zip archive (its first file), or plain text, told apart by their first bytes. Reading and
// inflating run on a thread of their own, so parsing on the caller's thread overlaps them.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class SignalsFileReader {
  public:
    enum class Format { Plain, Gzip, Zip };

    // Gets the uncompressed text in pieces; false stops the read.
    using Sink = std::function<bool(std::string_view)>;
    // Compressed bytes read so far and the file size; false stops the read.
    using Progress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

    // False with a reason on an unreadable or corrupt file, or when the sink or the progress
    // stopped the read (then `stopped` is set).
    bool Read(const std::string& path, const Sink& sink, const Progress& progress);

    Format FileFormat() const { return m_format; }
    bool Stopped() const { return m_stopped; }
    const std::string& Error() const { return m_error; }

    static Format FormatOf(std::string_view firstBytes);

  private:
    Format m_format = Format::Plain;
    bool m_stopped = false;
    std::string m_error;
};
