#pragma once
// The rows of one domain table as the grid shows them: the 16 cell texts of every row, kept
// as UTF-8 and turned into QString only when the view asks for a cell.

#include <QAbstractTableModel>
#include <string>
#include <string_view>
#include <vector>

#include "db/CDomainDatabase.h"

class DomainTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit DomainTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Replaces every row by those of `table` read from the database, ordered by `sort` (a
    // column name and " ASC" or " DESC"; empty for the table's own order). A database error
    // keeps the rows read before it. Returns the manager's result code; without a manager
    // the model is left as it is.
    int Reload(CDomainDatabase* db, std::string_view table, std::string_view sort = {});

    // Appends one row per domain with "?" in every other column, in one insertion.
    void AppendRows(std::vector<std::string> domains);

    // The text of a cell as stored (UTF-8); empty outside the rows.
    const std::string& CellText(int row, int column) const;

  private:
    std::vector<GridRow> m_rows;
};
