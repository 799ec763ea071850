#include "cli/CliListFormat.h"

#include <nlohmann/json.hpp>

#include "db/CellText.h"
#include "db/CsvText.h"

namespace {

using Json = nlohmann::ordered_json;

bool IsDescribed(const ColumnInfo& column) {
    return &column >= &kColumns[0] && &column < &kColumns[kDescribedColumnCount];
}

// A real in a column that holds whole numbers (a value typed by hand) reads as its integer
// part, as the listing always read it.
CellValue Normalised(const ColumnInfo& column, CellValue value) {
    if (value.kind == CellValue::Kind::Real && column.kind != ColumnKind::Decimal) {
        value.kind = CellValue::Kind::Integer;
        value.integer = static_cast<std::int64_t>(value.real);
    }
    return value;
}

// The value as a script should read it: null for none, for -1 and for an empty date.
Json JsonValue(const ColumnInfo& column, const CellValue& stored) {
    const CellValue value = Normalised(column, stored);
    switch (value.kind) {
        case CellValue::Kind::Null:
            return nullptr;
        case CellValue::Kind::Integer:
            if ((column.kind == ColumnKind::Count || column.kind == ColumnKind::Flag ||
                 column.kind == ColumnKind::YesNo) &&
                value.integer == -1) {
                return nullptr;
            }
            return value.integer;
        case CellValue::Kind::Real:
            // The shortest text of the stored number, read back: no float noise in the digits.
            return std::stod(ValueToText(ColumnKind::Decimal, value));
        case CellValue::Kind::Text:
            if ((column.kind == ColumnKind::Date || column.kind == ColumnKind::DateTime) &&
                value.text.empty()) {
                return nullptr;
            }
            return std::string(value.text);
    }
    return nullptr;
}

}  // namespace

std::string ListText(const ColumnInfo& column, CellValue value) {
    value = Normalised(column, value);
    if (IsDescribed(column)) {
        return DisplayText(column.kind, ValueToText(column.kind, value));
    }
    return ValueToText(column.kind == ColumnKind::Decimal ? ColumnKind::Decimal : ColumnKind::Text,
                       value);
}

std::string ListCsv(std::span<const ColumnInfo* const> columns, const GridValues& rows) {
    std::string out;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (c > 0) {
            out += ',';
        }
        AppendCsvField(out, columns[c]->name);
    }
    out += "\r\n";
    for (std::size_t row = 0; row < rows.RowCount(); ++row) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c > 0) {
                out += ',';
            }
            const CellValue cell = rows.Value(row, static_cast<int>(c));
            const Json value = JsonValue(*columns[c], cell);
            if (value.is_number_integer()) {
                out += std::to_string(value.get<std::int64_t>());
            } else if (value.is_number()) {
                out += ValueToText(ColumnKind::Decimal, cell);
            } else if (value.is_string()) {
                // A text a spreadsheet would run as a formula stays text, as in the export.
                AppendCsvField(out, NeutraliseFormula(value.get_ref<const std::string&>()));
            }
        }
        out += "\r\n";
    }
    return out;
}

std::string ListJson(std::span<const ColumnInfo* const> columns, const GridValues& rows) {
    Json array = Json::array();
    for (std::size_t row = 0; row < rows.RowCount(); ++row) {
        Json object = Json::object();
        for (std::size_t c = 0; c < columns.size(); ++c) {
            object[std::string(columns[c]->name)] =
                JsonValue(*columns[c], rows.Value(row, static_cast<int>(c)));
        }
        array.push_back(std::move(object));
    }
    // Text that is not UTF-8 (an old row, a page's bytes) is replaced, not refused.
    return array.dump(1, '\t', false, Json::error_handler_t::replace) + "\n";
}
