#pragma once
// Texts of table values: the value-to-text rules shared by the grid and the CSV export, and
// the grid's display rules on top of them.

#include <cstdint>
#include <string>
#include <string_view>

// The 16 shown columns, in their fixed order, and the 11-column list of one value per engine.
inline constexpr std::string_view kColumnList16 =
    "URL,MSN,Google,AOL,Altavista,Hotbot,AllTheWeb,Alexa,Total,Yahoo,DMOZ,LookSmart,"
    "RegAvailable,ExpiryDate,Monitoring,Notes";
inline constexpr std::string_view kColumnList11 =
    "URL,MSN,Google,AOL,Altavista,Hotbot,AllTheWeb,Alexa,Yahoo,DMOZ,LookSmart";

// Name of column `index` (0 to 15) of the 16-column list.
std::string_view ColumnName(int index);

// A stored value as SQLite hands it over.
struct CellValue {
    enum class Kind { Null, Integer, Real, Text };
    Kind kind = Kind::Null;
    std::int64_t integer = 0;
    double real = 0.0;
    std::string_view text;
};

// Value to text, by column: NULL or empty text -> " "; Monitoring -> "Yes"/"No"; ExpiryDate
// (ISO "YYYY-MM-DD" text) -> "%d-%b-%Y" with English month names; integers in decimal; reals
// in "%e"; other text unchanged.
std::string ValueToText(std::string_view column, const CellValue& value);

// What the grid shows for the text of column `column` (0 to 15): a text starting with "-" shows
// "?" when its second character is "1", else "0"; columns 9 to 12 show "Yes" for exactly "1",
// else "No"; anything else as it is.
std::string DisplayText(int column, std::string_view text);

// "YYYY-MM-DD" -> "%d-%b-%Y" (e.g. "07-Mar-2004"); the text unchanged when it is not a date.
std::string FormatExpiryDate(std::string_view iso);
