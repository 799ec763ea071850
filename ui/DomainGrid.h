#pragma once
// The grid of one domain table ("Temp" or "Main"): a read-only table view over its own
// DomainTableModel, with fixed row heights, the columns' initial widths and the display order
// of the settings.

#include <QTableView>
#include <string>
#include <utility>

class CDomainDatabase;
class DomainTableModel;

class DomainGrid : public QTableView {
    Q_OBJECT

  public:
    explicit DomainGrid(std::string table, QWidget* parent = nullptr);

    const std::string& Table() const { return m_strTable; }
    DomainTableModel* Model() const { return m_pModel; }
    // The sort text handed to the row loader: a column name and " ASC" or " DESC"; empty for
    // the table's own order.
    const std::string& Sort() const { return m_strSort; }
    void SetSort(std::string sort) { m_strSort = std::move(sort); }

    // Reloads the rows of the table, then applies the column order of the settings. Returns
    // the manager's result code.
    int Reload(CDomainDatabase* db);
    // Moves the header sections into g_Settings.nColumnOrder (display position -> column).
    void ApplyColumnOrder();

    static int InitialColumnWidth(int column);

  private:
    std::string m_strTable;
    std::string m_strSort;
    DomainTableModel* m_pModel;
};
