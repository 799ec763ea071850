#pragma once
// Reads a zone file from disk in blocks, inflating it on the way when it is gzip-compressed
// (one or more members); a plain file is read as it is. Never holds more than one block.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class ZoneFileReader {
  public:
    ZoneFileReader();
    ~ZoneFileReader();
    ZoneFileReader(const ZoneFileReader&) = delete;
    ZoneFileReader& operator=(const ZoneFileReader&) = delete;

    // Opens `path`; false with Error() set when it cannot be read.
    bool Open(const std::string& path);
    // Fills `buffer` with up to `capacity` bytes of the (inflated) file; 0 at the end or on an
    // error (then Error() is set: damaged gzip data, a file cut short, a read error).
    std::size_t Read(char* buffer, std::size_t capacity);

    const std::string& Error() const { return m_error; }
    // The bytes of the file on disk read so far, and its size: for progress.
    std::uint64_t FileBytesRead() const { return m_fileRead; }
    std::uint64_t FileSize() const { return m_fileSize; }

  private:
    bool FillInput();

    struct Inflater;
    std::unique_ptr<Inflater> m_inflater;
    std::FILE* m_file = nullptr;
    std::string m_input;
    std::size_t m_inputAt = 0;
    bool m_gzip = false;
    bool m_fileEnded = false;
    bool m_memberOpen = false;
    std::uint64_t m_fileRead = 0;
    std::uint64_t m_fileSize = 0;
    std::string m_error;
};
