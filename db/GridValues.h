#pragma once
// The values of the rows a grid shows: every cell as SQLite handed it over (NULL, integer,
// real or text), kept in one flat array with the texts in one buffer, and turned into the text
// the grid shows only when a cell is drawn. Edits read the values, never the shown texts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/CellText.h"

class GridValues {
  public:
    // `columns` cells a row, the catalogue's columns in their order.
    explicit GridValues(int columns = GridColumnCount()) : columns_(columns) {}

    std::size_t RowCount() const { return rows_; }
    int ColumnCount() const { return columns_; }

    // The value of a cell; NULL outside the rows or for a cell still waiting for its value.
    CellValue Value(std::size_t row, int column) const;
    // True for the cells of a row appended with AppendPending, but its URL.
    bool IsPending(std::size_t row, int column) const;
    // What the grid shows for a cell: its value by its column's kind; "?" while pending; empty
    // outside the rows.
    std::string Text(std::size_t row, int column) const;

    // The text of a cell, or its integer value, for the edit dialog and the grid's actions:
    // empty or `fallback` when the cell holds something else.
    std::string_view TextValue(std::size_t row, int column) const;
    std::int64_t IntValue(std::size_t row, int column, std::int64_t fallback) const;

    void Clear();
    // Room for `rows` rows of cells and about `textBytes` bytes of text.
    void Reserve(std::size_t rows, std::size_t textBytes = 0);
    // Keeps the cells of only the columns `stored` marks (a flag a column; a column past its
    // end is kept) and empties the rows, the room kept: a reload of the shown columns then
    // holds 16 cells a row instead of one for every column of the catalogue. A column not
    // stored reads as NULL.
    void StoreOnly(const std::vector<bool>& stored);
    std::size_t TextBytes() const { return texts_.size(); }
    void Swap(GridValues& other) noexcept;
    // Puts the rows in the order of `order` (row numbers, each once), keeping the first
    // `columns` cells of each (all of them when -1).
    void Reorder(const std::vector<std::size_t>& order, int columns = -1);

    // Appends a row from `columns` values (texts are copied).
    void AppendRow(const CellValue* values);
    // Appends a row a cell at a time, as a reload reads it: `columns` Add calls, then EndRow
    // (values that store every column).
    void AddInteger(std::int64_t value) { cells_.push_back(Cell{{value}, Kind::Integer}); }
    void AddReal(double value) {
        Cell cell{{0}, Kind::Real};
        cell.real = value;
        cells_.push_back(cell);
    }
    void AddText(std::string_view text) {
        Cell cell{{0}, Kind::Text};
        cell.text = {static_cast<std::uint32_t>(texts_.size()),
                     static_cast<std::uint32_t>(text.size())};
        texts_.append(text);
        cells_.push_back(cell);
    }
    void AddNull() { cells_.push_back(Cell{{0}, Kind::Null}); }
    void EndRow() { ++rows_; }
    // Appends a row for a domain that a job found and the database has not got yet: its URL,
    // and "?" in every other column.
    void AppendPending(std::string_view domain);

  private:
    enum class Kind : std::uint8_t { Null, Integer, Real, Text, Pending };
    struct Cell {
        union {
            std::int64_t integer;
            double real;
            struct {
                std::uint32_t offset;
                std::uint32_t size;
            } text;
        };
        Kind kind;
    };
    void Append(const CellValue& value);
    const Cell* At(std::size_t row, int column) const;
    bool Stored(int column) const { return slots_.empty() || slots_[column] >= 0; }

    int columns_;
    int stride_ = columns_;   // cells a row: the stored columns
    std::vector<int> slots_;  // a column's place in its row, -1 when not stored; empty: all
    std::size_t rows_ = 0;
    std::vector<Cell> cells_;
    std::string texts_;
};
