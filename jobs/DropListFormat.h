#pragma once
// Pure rules of the drop-list import: which layout a list has, and the names, release dates
// and source that its rows give.
//
// Layouts: a registry's list of deleted names (a time stamp line, a blank line, one name a
// line), a registry's drop list CSV "ROID,Domain,Drop time UTC", a registry's release list
// JSON (objects with "name" and "release_at"), a drop-catcher's CSV
// "Domain,TLD,Type,Drop Date", any CSV whose header names a domain column (and maybe a date
// column), and a plain list of names in any encoding the text import reads. Gzip-compressed
// lists are inflated first.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class DropFormat { Auto, Nask, Nominet, Iis, DropCatch, Csv, List };

// "auto", "nask", "nominet", "iis", "dropcatch", "csv", "list" (any case); nullopt otherwise.
std::optional<DropFormat> DropFormatFromName(std::string_view name);
std::string_view DropFormatName(DropFormat format);

struct DropRow {
    std::string name;      // lower case, no trailing dot
    std::string dropDate;  // YYYY-MM-DD, empty when the list gives none or one that is unclear
};

struct DropList {
    DropFormat format = DropFormat::List;  // the layout read (never Auto)
    std::string source;                    // "nask", "nominet", "iis", "csv:<file name>"
    std::vector<DropRow> rows;
    std::size_t skipped = 0;  // lines or entries that held no usable name
    std::string error;        // set when nothing could be read (damaged gzip, broken JSON...)
};

// The layout of an (already inflated) list, judged from its first lines.
DropFormat RecogniseDropFormat(std::string_view text);

// Reads a whole list. `fileName` is the list's file name (or the last part of its URL), used
// for the source of CSV rows. A gzip list larger than `inflateLimit` once inflated is refused.
DropList ParseDropList(std::string_view bytes, DropFormat format, std::string_view fileName,
                       std::size_t inflateLimit = std::size_t{1} << 31);

// A domain name as a list writes it, made into the stored form: blanks around it and a
// trailing dot gone, ASCII letters in lower case; nullopt for anything that is not a name
// with at least two labels (empty labels, labels over 63 bytes, characters other than
// letters, digits, "-" and non-ASCII bytes of an IDN).
std::optional<std::string> NormaliseDropName(std::string_view text);

// A release date as lists write it ("2026-10-03", "2026-10-03T04:00:00Z",
// "2026-10-03 09:00:00", "03/10/2026" day first, "2026/10/03") as YYYY-MM-DD; empty when it is
// none of these or not a real day.
std::string NormaliseDropDate(std::string_view text);

// The fields of one CSV line split at `delimiter`, double-quoted fields unquoted ("" inside
// stands for one quote); nullopt when a quote is left open.
std::optional<std::vector<std::string>> SplitCsvLine(std::string_view line, char delimiter);
