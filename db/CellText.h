#pragma once
// Texts of table values: the value-to-text rules shared by the grid and the CSV export, and
// the grid's display rules on top of them.

#include <cstdint>
#include <string>
#include <string_view>

#include "db/ColumnCatalogue.h"

// Name of column `index` of the catalogue (0 to 15 are the 16-column list); empty outside it.
std::string_view ColumnName(int index);

// A stored value as SQLite hands it over.
struct CellValue {
    enum class Kind { Null, Integer, Real, Text };
    Kind kind = Kind::Null;
    std::int64_t integer = 0;
    double real = 0.0;
    std::string_view text;
};

// Value to text, by the column's kind: NULL or empty text -> " "; a yes/no field (Monitoring)
// -> "Yes"/"No"; a date (ExpiryDate, ISO "YYYY-MM-DD" text) -> "%d-%b-%Y" with English month
// names; integers in decimal; reals in "%e" (a Decimal column's in their shortest form); other
// text unchanged. A column the catalogue does not know reads as text.
std::string ValueToText(ColumnKind kind, const CellValue& value);
std::string ValueToText(std::string_view column, const CellValue& value);

// What the grid shows for the text of a column: a text starting with "-" shows "?" when its
// second character is "1", else "0"; a flag column (Yahoo, DMOZ, LookSmart, RegAvailable)
// shows "Yes" for exactly "1", else "No"; anything else as it is. The int form goes by the
// column's place in the catalogue (9 to 12 are the flags).
std::string DisplayText(ColumnKind kind, std::string_view text);
std::string DisplayText(int column, std::string_view text);

// What the grid shows for a value of a column of that kind.
std::string GridText(ColumnKind kind, const CellValue& value);

// "YYYY-MM-DD" -> "%d-%b-%Y" (e.g. "07-Mar-2004"); the text unchanged when it is not a date.
std::string FormatExpiryDate(std::string_view iso);
