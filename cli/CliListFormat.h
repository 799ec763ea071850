#pragma once
// The formats of kestrova-cli list: the grid's texts separated by tabs (as the list always
// wrote), RFC 4180 CSV with a header, and JSON objects keyed by column name with values as what
// they are (numbers, null for "not measured" and for no date, ISO dates).

#include <span>
#include <string>

#include "db/CellText.h"
#include "db/ColumnCatalogue.h"
#include "db/GridValues.h"

// The text of one value: the 16 columns by the grid's display rules, the others as stored
// (" " for none).
std::string ListText(const ColumnInfo& column, CellValue value);

// The whole CSV text (RFC 4180, each field as AppendCsvField writes it): a header of column
// names, then one line per row, lines ending in CR LF; a null value is an empty field, a text
// that starts like a formula gets a leading "'" (NeutraliseFormula). `rows` holds one cell per
// column of `columns`.
std::string ListCsv(std::span<const ColumnInfo* const> columns, const GridValues& rows);

// The whole JSON text: an array with one object per row, keys in column order, then "\n".
std::string ListJson(std::span<const ColumnInfo* const> columns, const GridValues& rows);
