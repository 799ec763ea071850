/*
 * Finds grid rows by the text in column 0 and selects them: SelectRows clears the selection, then
 * looks up each URL with RowOf and adds its whole row, so only the given rows end up selected.
 */
#include "GridRows.h"

#include <QItemSelectionModel>
#include <QTest>

#include "ui/DomainGrid.h"
#include "ui/DomainTableModel.h"

int RowOf(const DomainGrid* grid, const std::string& url) {
    for (int row = 0; row < grid->Model()->rowCount(); ++row) {
        if (grid->Model()->CellText(row, 0) == url) {
            return row;
        }
    }
    return -1;
}

void SelectRows(DomainGrid* grid, const std::vector<std::string>& urls) {
    grid->clearSelection();
    for (const std::string& url : urls) {
        const int row = RowOf(grid, url);
        // QVERIFY2 returns from SelectRows when a URL is missing, so any URLs after it stay
        // unselected.
        QVERIFY2(row >= 0, url.c_str());
        grid->selectionModel()->select(grid->Model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}
