/*
 * Keeps grid rows as a flat array of fixed-size Cell records, row-major with stride_ cells a row,
 * and one string holding the bytes of every text cell, each text cell keeping an offset and size
 * into it. Rows are built by AppendRow, AppendPending, or the Add calls followed by EndRow. At
 * maps a row and column through slots_ to a cell, and every reader goes through it. StoreOnly
 * changes the row layout and empties the rows, so it comes before rows are added.
 */
#include "db/GridValues.h"

#include <utility>

const GridValues::Cell* GridValues::At(std::size_t row, int column) const {
    // Shared answer for a column StoreOnly left out, so that column reads as NULL without taking a
    // slot.
    static const Cell kNotStored{{0}, Kind::Null};
    if (row >= rows_ || column < 0 || column >= columns_) {
        return nullptr;
    }
    // With slots_ empty each column is its own slot. Example: stride_ 16, row 2, slot 3 gives
    // index 35.
    const int slot = slots_.empty() ? column : slots_[column];
    if (slot < 0) {
        return &kNotStored;
    }
    return &cells_[row * static_cast<std::size_t>(stride_) + static_cast<std::size_t>(slot)];
}

CellValue GridValues::Value(std::size_t row, int column) const {
    CellValue value;
    const Cell* cell = At(row, column);
    if (cell == nullptr) {
        return value;
    }
    switch (cell->kind) {
        case Kind::Integer:
            value.kind = CellValue::Kind::Integer;
            value.integer = cell->integer;
            break;
        case Kind::Real:
            value.kind = CellValue::Kind::Real;
            value.real = cell->real;
            break;
        case Kind::Text:
            value.kind = CellValue::Kind::Text;
            // The view points into texts_, so it holds only until texts_ grows or is cleared.
            value.text = std::string_view(texts_).substr(cell->text.offset, cell->text.size);
            break;
        case Kind::Null:
        case Kind::Pending:
            break;
    }
    return value;
}

bool GridValues::IsPending(std::size_t row, int column) const {
    const Cell* cell = At(row, column);
    return cell != nullptr && cell->kind == Kind::Pending;
}

std::string GridValues::Text(std::size_t row, int column) const {
    const Cell* cell = At(row, column);
    if (cell == nullptr) {
        return {};
    }
    if (cell->kind == Kind::Pending) {
        return "?";
    }
    return GridText(FindColumn(column)->kind, Value(row, column));
}

std::string_view GridValues::TextValue(std::size_t row, int column) const {
    const CellValue value = Value(row, column);
    return value.kind == CellValue::Kind::Text ? value.text : std::string_view();
}

std::int64_t GridValues::IntValue(std::size_t row, int column, std::int64_t fallback) const {
    const CellValue value = Value(row, column);
    return value.kind == CellValue::Kind::Integer ? value.integer : fallback;
}

void GridValues::Clear() {
    rows_ = 0;
    cells_.clear();
    texts_.clear();
}

void GridValues::Reserve(std::size_t rows, std::size_t textBytes) {
    cells_.reserve(rows * static_cast<std::size_t>(stride_));
    texts_.reserve(textBytes);
}

void GridValues::StoreOnly(const std::vector<bool>& stored) {
    Clear();
    // Each stored column takes the next slot in column order, so stride_ ends as the count of
    // stored columns. Example: four columns and stored {true, false} give slots {0, -1, 1, 2} and
    // stride 3, columns past the flags being kept.
    slots_.assign(static_cast<std::size_t>(columns_), -1);
    stride_ = 0;
    for (int column = 0; column < columns_; ++column) {
        if (static_cast<std::size_t>(column) >= stored.size() || stored[column]) {
            slots_[column] = stride_++;
        }
    }
}

void GridValues::Swap(GridValues& other) noexcept {
    std::swap(columns_, other.columns_);
    std::swap(stride_, other.stride_);
    slots_.swap(other.slots_);
    std::swap(rows_, other.rows_);
    cells_.swap(other.cells_);
    texts_.swap(other.texts_);
}

void GridValues::Reorder(const std::vector<std::size_t>& order, int columns) {
    // Counting only stored columns works because StoreOnly gives slots in column order. Example:
    // slots {0, -1, 1, 2} and columns 2 give keepStride 1.
    const int keep = columns < 0 || columns > columns_ ? columns_ : columns;
    // The stored cells of the first `keep` columns lead each row.
    int keepStride = 0;
    for (int column = 0; column < keep; ++column) {
        keepStride += Stored(column) ? 1 : 0;
    }
    std::vector<Cell> cells;
    cells.reserve(order.size() * static_cast<std::size_t>(keepStride));
    // texts_ is left as it is, so the copied text offsets still point at their bytes.
    for (const std::size_t row : order) {
        const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(row * stride_);
        cells.insert(cells.end(), first, first + keepStride);
    }
    cells_.swap(cells);
    columns_ = keep;
    stride_ = keepStride;
    if (!slots_.empty()) {
        // The dropped columns come after the kept ones, so the kept slot numbers stay right.
        slots_.resize(static_cast<std::size_t>(keep));
    }
    rows_ = order.size();
}

void GridValues::Append(const CellValue& value) {
    Cell cell;
    // Zeroes the union so a Null cell holds defined bytes.
    cell.integer = 0;
    switch (value.kind) {
        case CellValue::Kind::Integer:
            cell.kind = Kind::Integer;
            cell.integer = value.integer;
            break;
        case CellValue::Kind::Real:
            cell.kind = Kind::Real;
            cell.real = value.real;
            break;
        case CellValue::Kind::Text:
            cell.kind = Kind::Text;
            // The offset is the buffer's length before the append, where the new bytes begin.
            cell.text.offset = static_cast<std::uint32_t>(texts_.size());
            cell.text.size = static_cast<std::uint32_t>(value.text.size());
            texts_.append(value.text);
            break;
        case CellValue::Kind::Null:
            cell.kind = Kind::Null;
            break;
    }
    cells_.push_back(cell);
}

void GridValues::AppendRow(const CellValue* values) {
    // values is indexed by column, not by slot, so it holds columns_ values even when some are not
    // stored.
    for (int column = 0; column < columns_; ++column) {
        if (Stored(column)) {
            Append(values[column]);
        }
    }
    ++rows_;
}

void GridValues::AppendPending(std::string_view domain) {
    CellValue url;
    url.kind = CellValue::Kind::Text;
    url.text = domain;
    Cell pending;
    pending.integer = 0;
    pending.kind = Kind::Pending;
    for (int column = 0; column < columns_; ++column) {
        if (!Stored(column)) {
            continue;
        }
        // Column 0 gets the domain as text when stored; every other stored column gets a Pending
        // cell.
        if (column == 0) {
            Append(url);
        } else {
            cells_.push_back(pending);
        }
    }
    ++rows_;
}
