/*
 * Collects an answer body chunk by chunk for one transfer at a time. Configure sets how later
 * transfers are kept. Begin binds the page and clears the line count and both flags. Take routes
 * each chunk by mode. End unbinds the page. Returning less than the chunk's length ends the
 * transfer, and the flags then tell why.
 */
#include "jobs/AnswerBody.h"

#include <algorithm>
#include <cstring>

#include "jobs/CInternetSession.h"

void AnswerBody::Configure(Mode mode, std::size_t maxBytes, const Sink* sink) {
    mode_ = mode;
    maxBytes_ = maxBytes;
    sink_ = sink;
}

void AnswerBody::Begin(PageResult& page) {
    page_ = &page;
    lines_ = 0;
    limitReached_ = false;
    sinkFailed_ = false;
}

std::size_t AnswerBody::Take(const char* data, std::size_t length) {
    switch (mode_) {
        case Mode::kLines:
            return TakeLines(data, length);
        case Mode::kSink:
            return TakeSink(data, length);
        case Mode::kRaw:
            break;
    }
    return TakeRaw(data, length);
}

std::size_t AnswerBody::TakeLines(const char* data, std::size_t length) {
    if (limitReached_) {
        return 0;
    }
    std::string& text = page_->text;
    std::size_t pos = 0;
    while (pos < length) {
        // Only the part appended for this chunk has CRs removed, so text kept earlier is not
        // rescanned.
        const void* lf = std::memchr(data + pos, '\n', length - pos);
        const std::size_t end =
            lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : length;
        const std::size_t before = text.size();
        text.append(data + pos, end - pos);
        text.erase(
            std::remove(text.begin() + static_cast<std::ptrdiff_t>(before), text.end(), '\r'),
            text.end());
        // The text is cut to the limit even if this line went past it. The chunk counts as taken
        // only if that line was the last of it, so nothing was dropped.
        if (text.size() >= CInternetSession::kMaxPageBytes) {
            text.resize(CInternetSession::kMaxPageBytes);
            limitReached_ = true;
            return end == length ? length : 0;
        }
        if (lf == nullptr) {
            break;
        }
        pos = end + 1;
        // A line is counted only when its LF is seen; a chunk ending mid-line continues that line
        // in the next chunk.
        if (++lines_ >= CInternetSession::kMaxLines) {
            limitReached_ = true;
            return pos == length ? length : 0;
        }
    }
    return length;
}

std::size_t AnswerBody::TakeSink(const char* data, std::size_t length) {
    // An error page's body is kept raw, up to maxBytes, in the page text.
    if (page_->status != 200 && page_->status != 206) {
        return TakeRaw(data, length);
    }
    if (!(*sink_)(page_->status, std::string_view(data, length))) {
        sinkFailed_ = true;
        return 0;
    }
    return length;
}

std::size_t AnswerBody::TakeRaw(const char* data, std::size_t length) {
    std::string& text = page_->text;
    // The min keeps room at zero instead of wrapping when the text already exceeds maxBytes. For
    // example, maxBytes 10 and text 12 give room 0.
    const std::size_t room = maxBytes_ - std::min(maxBytes_, text.size());
    if (length > room) {
        text.append(data, room);
        limitReached_ = true;
        return room;
    }
    text.append(data, length);
    return length;
}
