/*
 * Finds a byte string in a page from a given offset. Offsets past the end are refused, and an
 * empty needle returns the start. Up to 512 remaining bytes are searched with string_view::find,
 * and longer spans with memmem.
 */
#include "base/TextFind.h"

#include <string.h>  // memmem

namespace text {

std::size_t FindInPage(std::string_view s, std::string_view what, std::size_t from) {
    if (from > s.size() || s.size() - from < what.size()) {
        return npos;
    }
    if (what.empty()) {
        return from;
    }
    if (s.size() - from <= 512) {
        return s.find(what, from);
    }
    const void* hit = memmem(s.data() + from, s.size() - from, what.data(), what.size());
    return hit == nullptr ? npos
                          : static_cast<std::size_t>(static_cast<const char*>(hit) - s.data());
}

}  // namespace text
