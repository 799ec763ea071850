#pragma once
// Gzip-compressed data held in memory: recognised by its magic bytes and inflated with zlib.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// True when `bytes` starts with the gzip magic 1F 8B.
bool LooksGzip(std::string_view bytes);

// The inflated bytes of every gzip member in `bytes`, one after the other; nullopt when the
// data is damaged, cut short, or would inflate to more than `limit` bytes.
std::optional<std::string> GunzipData(std::string_view bytes, std::size_t limit);

// `bytes` compressed as one gzip member at zlib's `level` (1 fastest to 9 smallest), the form
// GunzipData reads; what the tests and fuzz targets serve as a compressed list.
std::string GzipData(std::string_view bytes, int level = 6);
