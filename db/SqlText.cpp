/*
 * Builds SQL string literals by doubling apostrophes: with SqlQuote, O'Brien becomes 'O''Brien'.
 */
#include "db/SqlText.h"

std::string SqlEscape(std::string_view value) {
    std::string out;
    out.reserve(value.size() + 2);
    for (char c : value) {
        out += c;
        if (c == '\'') {
            out += '\'';
        }
    }
    return out;
}

std::string SqlQuote(std::string_view value) {
    return "'" + SqlEscape(value) + "'";
}
