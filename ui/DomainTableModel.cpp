/*
 * Presents the rows held in a GridValues to a Qt view, turning a cell into a QString only when
 * data() asks for it. The colour and alignment of each cell come from the column catalogue. Each
 * public Reload wraps its reader in a lambda and hands it to the private Reload. That one fills a
 * fresh GridValues and swaps it in under a model reset, so the view only ever sees a whole set of
 * rows. AppendRows adds pending rows in place, announcing them as an insertion instead of a reset.
 */
#include "ui/DomainTableModel.h"

#include <QBrush>
#include <QColor>

#include "app/CVexmoorDoc.h"
#include "db/ColumnCatalogue.h"

namespace {

// Columns the catalogue marks Left are left-aligned; all others, and any column it does not know,
// are right-aligned, always vertically centred.
Qt::Alignment ColumnAlignment(int column) {
    const ColumnInfo* info = FindColumn(column);
    const Qt::Alignment horizontal =
        info != nullptr && info->align == ColumnAlign::Left ? Qt::AlignLeft : Qt::AlignRight;
    return horizontal | Qt::AlignVCenter;
}

// Looked up once from the catalogue, so data() compares column numbers instead of names.
const int kStatusColumn = ColumnIndex("Status");

// The registry status in the colour of where the name stands: free to take, about to be free,
// or taken.
QColor StatusColour(std::string_view status) {
    if (status == "available") {
        return QColor(0, 150, 0);
    }
    if (status == "redemption" || status == "pending delete") {
        return QColor(230, 120, 0);
    }
    if (status == "registered") {
        return QColor(128, 128, 128);
    }
    // Any other status, an empty one included, stays black.
    return QColor(0, 0, 0);
}

// The length is passed explicitly because a string_view need not end in a null.
QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

DomainTableModel::DomainTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int DomainTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent would mean the children of a cell, and a flat table has none.
    return parent.isValid() ? 0 : static_cast<int>(m_values.RowCount());
}

int DomainTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_values.ColumnCount();
}

QVariant DomainTableModel::data(const QModelIndex& index, int role) const {
    // Turns away indexes of another model or out of range before row and column reach m_values,
    // which also makes the cast to size_t below safe from negatives.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const int column = index.column();
    const auto row = static_cast<std::size_t>(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return FromUtf8(m_values.Text(row, column));
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(ColumnAlignment(column));
        case Qt::ForegroundRole: {
            // URL in blue; an available domain in green, a taken one in red; the registry's
            // status by where the name stands; the rest black.
            QColor colour(0, 0, 0);
            if (column == kUrlColumn) {
                colour = QColor(0, 0, 255);
            } else if (column == kStatusColumn) {
                colour = StatusColour(m_values.TextValue(row, column));
            } else if (column == kRegAvailableColumn && !m_values.IsPending(row, column)) {
                const std::string shown = m_values.Text(row, column);
                // Only the exact texts "Yes" and "No" change the colour; any other text stays
                // black.
                if (shown == "Yes") {
                    colour = QColor(0, 150, 0);
                } else if (shown == "No") {
                    colour = QColor(255, 0, 0);
                }
            }
            return QBrush(colour);
        }
        default:
            return {};
    }
}

QVariant DomainTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    const ColumnInfo* info = FindColumn(section);
    // The vertical header and any section the catalogue lacks fall back to the base class's
    // numbering.
    if (orientation != Qt::Horizontal || info == nullptr) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (role) {
        case Qt::DisplayRole:
            return FromUtf8(info->caption);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(ColumnAlignment(section));
        default:
            return {};
    }
}

Qt::ItemFlags DomainTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    // Without ItemIsEditable the view never opens an editor on a cell.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

int DomainTableModel::Reload(CDomainDatabase* db, std::string_view table, std::string_view sort,
                             const std::vector<bool>& shown) {
    if (db == nullptr) {
        // Returns before any reset, so the rows shown stay as they were.
        return DBR_NOT_OPEN;
    }
    return Reload(
        [&](GridValues& values) { return db->FillGridValues(table, values, sort, shown); });
}

int DomainTableModel::Reload(CVexmoorDoc& doc, std::string_view table, std::string_view sort,
                             const std::vector<bool>& shown) {
    return Reload(
        [&](GridValues& values) { return doc.FillGridValues(table, values, sort, shown); });
}

int DomainTableModel::Reload(const std::function<int(GridValues&)>& read) {
    GridValues values;
    // Sizing the new set like the current one lets a reload of about the same rows fill without
    // growing again.
    values.Reserve(m_values.RowCount(), m_values.TextBytes());
    const int rc = read(values);
    // The reset brackets only the swap: while `read` runs the view still shows the old rows, and
    // afterwards the old values leave with the local `values`.
    beginResetModel();
    m_values.Swap(values);
    endResetModel();
    return rc;
}

void DomainTableModel::AppendRows(std::vector<std::string> domains) {
    if (domains.empty()) {
        return;
    }
    const int first = static_cast<int>(m_values.RowCount());
    // With 10 rows and 3 domains the notice covers rows 10 to 12, sent once for all three.
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(domains.size()) - 1);
    for (const std::string& domain : domains) {
        m_values.AppendPending(domain);
    }
    endInsertRows();
}

std::string DomainTableModel::CellText(int row, int column) const {
    // A negative row would wrap round when cast to size_t, so it is turned away first.
    return row < 0 ? std::string() : m_values.Text(static_cast<std::size_t>(row), column);
}
