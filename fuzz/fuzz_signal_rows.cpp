// The link-signal lists and the archive's answers: a ranks-file, Tranco or Majestic line, the
// Majestic header, a capture-index JSON answer. Input: the first byte picks the parser, the
// rest is the text.
//
// A parsed row names a host the store can key (lower case, no "www.", no blank); a capture
// answer's summary stays ordered and counts every day it keeps.

#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "db/SignalRows.h"
#include "jobs/ArchiveCdx.h"

namespace {

using fuzz::Check;

void CheckName(const std::string& name) {
    Check(!name.empty());
    Check(name.rfind("www.", 0) != 0 || name == "www.");
    for (const char c : name) {
        Check(!(c >= 'A' && c <= 'Z') && c != ' ' && c != '\t' && c != '\r' && c != '\n');
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view text = fuzz::AsText(data + 1, size - 1);
    SignalRow row;
    switch (data[0] % 4) {
        case 0:
            if (ParseWebGraphRanksLine(text, row) == RowVerdict::Row) {
                CheckName(row.name);
                // The float slot holds a float that reads back as one.
                Check(FloatBits(FloatFromBits(row.values[SignalSlot::HarmonicVal])) ==
                      row.values[SignalSlot::HarmonicVal]);
            }
            break;
        case 1:
            if (ParseTrancoLine(text, row) == RowVerdict::Row) {
                CheckName(row.name);
            }
            break;
        case 2: {
            std::string_view rest = text;
            const std::string_view header = fuzz::TakeLine(rest);
            MajesticColumns columns;
            if (ParseMajesticHeader(header, columns)) {
                Check(columns.globalRank >= 0 && columns.domain >= 0);
                while (!rest.empty()) {
                    if (ParseMajesticLine(fuzz::TakeLine(rest), columns, row) == RowVerdict::Row) {
                        CheckName(row.name);
                    }
                }
            }
            break;
        }
        default: {
            const CdxPage page = ParseCdxJson(text);
            Check(page.ok || page.captures.empty() || !page.error.empty());
            ArchiveSummary summary;
            for (const CdxCapture& capture : page.captures) {
                summary.Add(capture);
            }
            Check(summary.first <= summary.last);
            Check(summary.lastOk.empty() || summary.lastOk <= summary.last);
            int days = 0;
            for (const auto& [year, count] : summary.perYear) {
                days += count;
            }
            Check(days == summary.captures);
            break;
        }
    }
    return 0;
}
