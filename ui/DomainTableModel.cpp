#include "ui/DomainTableModel.h"

#include <QBrush>
#include <QColor>

#include "app/Settings.h"
#include "db/CellText.h"

namespace {

constexpr int kUrlColumn = 0;
constexpr int kRegAvailableColumn = 12;
constexpr int kNotesColumn = 15;

Qt::Alignment ColumnAlignment(int column) {
    const Qt::Alignment horizontal =
        (column == kUrlColumn || column == kNotesColumn) ? Qt::AlignLeft : Qt::AlignRight;
    return horizontal | Qt::AlignVCenter;
}

// URL in blue; an available domain in green, a taken one in red; everything else black.
QColor CellColour(int column, const std::string& text) {
    if (column == kUrlColumn) {
        return QColor(0, 0, 255);
    }
    if (column == kRegAvailableColumn) {
        if (text == "Yes") {
            return QColor(0, 150, 0);
        }
        if (text == "No") {
            return QColor(255, 0, 0);
        }
    }
    return QColor(0, 0, 0);
}

const std::string kNoText;

}  // namespace

DomainTableModel::DomainTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int DomainTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int DomainTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kGridColumns;
}

QVariant DomainTableModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromUtf8(CellText(index.row(), column));
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(ColumnAlignment(column));
        case Qt::ForegroundRole:
            return QBrush(CellColour(column, CellText(index.row(), column)));
        default:
            return {};
    }
}

QVariant DomainTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kGridColumns) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (role) {
        case Qt::DisplayRole: {
            const std::string_view name = ColumnName(section);
            return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        }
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
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

int DomainTableModel::Reload(CDomainDatabase* db, std::string_view table, std::string_view sort) {
    if (db == nullptr) {
        return DBR_NOT_OPEN;
    }
    std::vector<GridRow> rows;
    const int rc = db->FillGrid(table, rows, kColumnList16, sort);
    beginResetModel();
    m_rows.swap(rows);
    endResetModel();
    return rc;
}

void DomainTableModel::AppendRows(std::vector<std::string> domains) {
    if (domains.empty()) {
        return;
    }
    const int first = static_cast<int>(m_rows.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(domains.size()) - 1);
    m_rows.reserve(m_rows.size() + domains.size());
    for (std::string& domain : domains) {
        GridRow row(kGridColumns, "?");
        row[0] = std::move(domain);
        m_rows.push_back(std::move(row));
    }
    endInsertRows();
}

const std::string& DomainTableModel::CellText(int row, int column) const {
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || column < 0 ||
        column >= static_cast<int>(m_rows[row].size())) {
        return kNoText;
    }
    return m_rows[row][column];
}
