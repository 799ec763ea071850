/*
 * Finds simple XML elements by plain text search and returns their texts.
 */
#include "XmlElements.h"

std::vector<std::string> Elements(const std::string& body, const std::string& tag) {
    std::vector<std::string> texts;
    // The space after the name means only tags with attributes match: for `<a x="1">hi</a>` and
    // tag "a" the result is {"hi"}, but `<a>hi</a>` gives nothing.
    const std::string open = "<" + tag + " ";
    const std::string close = "</" + tag + ">";
    // Each search starts one character past the last match, so every opening tag is found, in
    // document order.
    for (auto at = body.find(open); at != std::string::npos; at = body.find(open, at + 1)) {
        const auto start = body.find('>', at) + 1;
        texts.push_back(body.substr(start, body.find(close, start) - start));
    }
    return texts;
}
