#pragma once
// The published link-signal files, row by row: the web graph's ranks files (domain and host
// level), the Tranco list and the Majestic Million. Pure rules over one line of text.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class SignalKind { CcDomain = 0, CcHost = 1, Tranco = 2, Majestic = 3 };
inline constexpr int kSignalKindCount = 4;

// "cc-domain", "cc-host", "tranco", "majestic".
std::string_view SignalKindName(SignalKind kind);
std::optional<SignalKind> SignalKindFromName(std::string_view name);

// The kind a file name or URL suggests ("...-domain-ranks.txt.gz", "tranco_X.zip",
// "majestic_million.csv"); nothing when it says nothing.
std::optional<SignalKind> GuessSignalKind(std::string_view nameOrUrl);

// One row as the store keeps it: a name and up to four numbers. What the numbers mean goes by
// kind (see SignalRows.cpp); values[0] is always the rank, lower is better.
struct SignalRow {
    std::string name;  // host or domain, forward order, lower case, without a leading "www."
    std::array<std::uint32_t, 4> values{};
};

// Slots of SignalRow::values per kind.
namespace SignalSlot {
inline constexpr int HarmonicPos = 0;  // web graph: #harmonicc_pos
inline constexpr int HarmonicVal = 1;  // web graph: #harmonicc_val as float bits
inline constexpr int PageRankPos = 2;  // web graph: #pr_pos
inline constexpr int HostCount = 3;    // web graph domain file: #n_hosts
inline constexpr int TrancoRank = 0;
inline constexpr int MajesticRank = 0;  // GlobalRank
inline constexpr int RefSubNets = 1;
inline constexpr int RefIps = 2;
inline constexpr int TldRank = 3;
}  // namespace SignalSlot

enum class RowVerdict { Row, Skip, Bad };

// "com.example.www" -> "example.www.com" reversed label by label, then lower case and a
// leading "www." dropped: "example.com".
std::string UnreverseHostName(std::string_view reversed);
// Lower case (ASCII) and a leading "www." dropped; a trailing dot dropped.
std::string PlainHostName(std::string_view name);

// A ranks-file line (tab separated: pos, value, pr pos, pr value, reversed name[, n_hosts]).
// Header and comment lines ("#...") and blank lines are Skip; a line that does not have the
// numbers where they belong is Bad.
RowVerdict ParseWebGraphRanksLine(std::string_view line, SignalRow& row);

// A Tranco line "rank,domain". Blank lines are Skip.
RowVerdict ParseTrancoLine(std::string_view line, SignalRow& row);

// The Majestic Million header names its columns; the rows are read by those names.
struct MajesticColumns {
    int globalRank = -1, tldRank = -1, domain = -1, refSubNets = -1, refIps = -1;
};
// False when a column the store needs (GlobalRank, Domain) is missing.
bool ParseMajesticHeader(std::string_view line, MajesticColumns& columns);
RowVerdict ParseMajesticLine(std::string_view line, const MajesticColumns& columns, SignalRow& row);

// The float of a "#harmonicc_val" kept as bits in a value slot, and back.
std::uint32_t FloatBits(float value);
float FloatFromBits(std::uint32_t bits);
