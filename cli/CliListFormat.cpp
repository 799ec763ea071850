#include "cli/CliListFormat.h"

#include <nlohmann/json.hpp>

#include "db/CellText.h"

namespace {

using Json = nlohmann::ordered_json;

// The value as a script should read it: null for none, for -1 and for an empty date.
Json JsonValue(const ListColumn& column, const ListValue& value) {
    switch (value.kind) {
        case ListValue::Kind::kNull:
            return nullptr;
        case ListValue::Kind::kInteger:
            if ((column.kind == ListKind::kCount || column.kind == ListKind::kFlag) &&
                value.integer == -1) {
                return nullptr;
            }
            return value.integer;
        case ListValue::Kind::kText:
            if ((column.kind == ListKind::kDate || column.kind == ListKind::kDateTime) &&
                value.text.empty()) {
                return nullptr;
            }
            return value.text;
    }
    return nullptr;
}

}  // namespace

std::string ListText(const ListColumn& column, const ListValue& value) {
    CellValue cell;
    switch (value.kind) {
        case ListValue::Kind::kNull:
            break;
        case ListValue::Kind::kInteger:
            cell.kind = CellValue::Kind::Integer;
            cell.integer = value.integer;
            break;
        case ListValue::Kind::kText:
            cell.kind = CellValue::Kind::Text;
            cell.text = value.text;
            break;
    }
    const std::string text = ValueToText(column.name, cell);
    return column.gridIndex >= 0 ? DisplayText(column.gridIndex, text) : text;
}

void AppendRfc4180Field(std::string& out, std::string_view value) {
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += value;
        return;
    }
    out += '"';
    for (const char c : value) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
}

std::string ListCsv(std::span<const ListColumn* const> columns,
                    const std::vector<std::vector<ListValue>>& rows) {
    std::string out;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (c > 0) {
            out += ',';
        }
        AppendRfc4180Field(out, columns[c]->name);
    }
    out += "\r\n";
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c > 0) {
                out += ',';
            }
            const Json value = JsonValue(*columns[c], row[c]);
            if (value.is_number_integer()) {
                out += std::to_string(value.get<std::int64_t>());
            } else if (value.is_string()) {
                AppendRfc4180Field(out, value.get_ref<const std::string&>());
            }
        }
        out += "\r\n";
    }
    return out;
}

std::string ListJson(std::span<const ListColumn* const> columns,
                     const std::vector<std::vector<ListValue>>& rows) {
    Json array = Json::array();
    for (const auto& row : rows) {
        Json object = Json::object();
        for (std::size_t c = 0; c < columns.size(); ++c) {
            object[std::string(columns[c]->name)] = JsonValue(*columns[c], row[c]);
        }
        array.push_back(std::move(object));
    }
    // Text that is not UTF-8 (an old row, a page's bytes) is replaced, not refused.
    return array.dump(1, '\t', false, Json::error_handler_t::replace) + "\n";
}
