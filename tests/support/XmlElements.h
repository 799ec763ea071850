#pragma once
// Pulls values out of the XML a fake service receives, without a parser: the tests only need
// the texts of simple elements that carry attributes.

#include <string>
#include <vector>

// The texts of every <tag ...>text</tag> of `body`, in order (only tags written with attributes).
std::vector<std::string> Elements(const std::string& body, const std::string& tag);
