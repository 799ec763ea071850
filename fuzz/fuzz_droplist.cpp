// The drop-list reader and the zone-file line rules: any bytes, read as each layout and as
// "automatic", and as one line of a zone file. Input: the list (or the line).
//
// Every row must hold a name as the stored form has it (re-normalising it changes nothing)
// and a date that is empty or a real ISO day; a gzip wrapper must give the same rows.

#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "jobs/DropListFormat.h"
#include "jobs/GzipData.h"
#include "jobs/ZoneLine.h"

namespace {

using fuzz::Check;

void CheckList(const DropList& list) {
    Check(list.format != DropFormat::Auto);
    for (const DropRow& row : list.rows) {
        Check(NormaliseDropName(row.name) == row.name);
        Check(row.dropDate.empty() || NormaliseDropDate(row.dropDate) == row.dropDate);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::AsText(data, size);
    for (const DropFormat format :
         {DropFormat::Auto, DropFormat::Nask, DropFormat::Nominet, DropFormat::Iis,
          DropFormat::DropCatch, DropFormat::Csv, DropFormat::List}) {
        CheckList(ParseDropList(bytes, format, "list.csv", 1 << 20));
    }
    const DropList plain = ParseDropList(bytes, DropFormat::Auto, "list.csv", 1 << 20);
    if (size < 4096 && !bytes.starts_with("\x1F\x8B")) {
        const DropList packed =
            ParseDropList(GzipData(bytes, 1), DropFormat::Auto, "list.csv.gz", 1 << 20);
        Check(packed.rows.size() == plain.rows.size());
        Check(packed.skipped == plain.skipped);
        Check(packed.source == plain.source);
    }

    const std::string_view line = bytes.substr(0, bytes.find('\n'));
    const std::string_view owner = NsRecordOwner(line);
    Check(fuzz::Within(owner, line));
    const std::string name = RegistrableZoneName(owner, "com");
    Check(name.empty() || name.ends_with(".com"));
    return 0;
}
