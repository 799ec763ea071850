#pragma once
// How a session keeps the body of an answer as it arrives, in one of three ways: a page's text
// lines joined without their line breaks (at most CInternetSession::kMaxLines lines or
// kMaxPageBytes bytes), the bytes as they are up to a limit, or the bytes of a 200 or 206
// answer handed to a sink as they come (a file of any size).

#include <cstddef>
#include <functional>
#include <string_view>

struct PageResult;

class AnswerBody {
  public:
    enum class Mode { kLines, kRaw, kSink };
    using Sink = std::function<bool(int status, std::string_view data)>;

    // How the next answers are kept: `maxBytes` bounds the raw bytes (and, with a sink, the body
    // of an answer that is not 200 or 206); `sink` is read only in kSink mode.
    void Configure(Mode mode, std::size_t maxBytes, const Sink* sink);
    // A new transfer whose body goes to `page` (its text; its status tells a sink's answers
    // from the others).
    void Begin(PageResult& page);
    void End() { page_ = nullptr; }

    // Takes a chunk of the body. A count short of `length` ends the transfer: at a limit (then
    // LimitReached) or when the sink refused the bytes (then SinkFailed).
    std::size_t Take(const char* data, std::size_t length);

    Mode mode() const { return mode_; }
    // The transfer was ended on purpose at the line or byte limit: the page is complete.
    bool LimitReached() const { return limitReached_; }
    bool SinkFailed() const { return sinkFailed_; }

  private:
    // Appends the bytes without CR and LF, counting lines; stops after kMaxLines lines (a last
    // line without LF counts too, it simply ends with the data) or kMaxPageBytes bytes of text.
    // At the limit the rest of the chunk is refused, which ends the transfer; a chunk that
    // ends exactly at the limit is taken whole, so a page that ends there keeps its
    // connection, and the next chunk (if any) is refused.
    std::size_t TakeLines(const char* data, std::size_t length);
    // The body of a 200 or 206 answer goes to the sink; any other answer's body is kept as
    // TakeRaw keeps it.
    std::size_t TakeSink(const char* data, std::size_t length);
    // Appends the bytes as they are, up to maxBytes; the same refusal at the limit.
    std::size_t TakeRaw(const char* data, std::size_t length);

    Mode mode_ = Mode::kLines;
    std::size_t maxBytes_ = 0;
    const Sink* sink_ = nullptr;
    PageResult* page_ = nullptr;
    int lines_ = 0;
    bool limitReached_ = false;
    bool sinkFailed_ = false;
};
