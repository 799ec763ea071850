#pragma once
// The rows of one domain table as the grid shows them: the values of every row, as the
// database holds them, turned into the shown text (and a QString) only when the view asks for
// a cell. The columns are those of the column catalogue.

#include <QAbstractTableModel>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db/CDomainDatabase.h"
#include "db/GridValues.h"

class CVexmoorDoc;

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
    // The columns beyond the 16 that `shown` marks false are not read (empty: all are).
    int Reload(CDomainDatabase* db, std::string_view table, std::string_view sort = {},
               const std::vector<bool>& shown = {});
    // The same, read through the document (the window's way).
    int Reload(CVexmoorDoc& doc, std::string_view table, std::string_view sort = {},
               const std::vector<bool>& shown = {});

    // Appends one row per domain with "?" in every other column, in one insertion.
    void AppendRows(std::vector<std::string> domains);

    // The text a cell shows (UTF-8); empty outside the rows.
    std::string CellText(int row, int column) const;
    // The values of the rows, for whatever reads or edits a row.
    const GridValues& Values() const { return m_values; }

  private:
    // Replaces every row by those `read` gives; its result code is returned.
    int Reload(const std::function<int(GridValues&)>& read);

    GridValues m_values;
};
