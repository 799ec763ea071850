#include "ui/DomainGrid.h"

#include <QHeaderView>
#include <algorithm>

#include "app/Settings.h"
#include "ui/DomainTableModel.h"

DomainGrid::DomainGrid(std::string table, QWidget* parent)
    : QTableView(parent), m_strTable(std::move(table)), m_pModel(new DomainTableModel(this)) {
    setModel(m_pModel);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setShowGrid(true);
    setWordWrap(false);
    setSortingEnabled(false);

    // Row heights never follow the contents: measuring 100,000 rows takes seconds.
    QHeaderView* rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(fontMetrics().height() + 4);
    rows->hide();

    QHeaderView* columns = horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setStretchLastSection(false);
    columns->setHighlightSections(false);
    for (int column = 0; column < kGridColumns; ++column) {
        columns->resizeSection(column, InitialColumnWidth(column));
    }
    ApplyColumnOrder();
}

int DomainGrid::InitialColumnWidth(int column) {
    switch (column) {
        case 0:  // URL
            return 150;
        case 13:  // ExpiryDate
            return 80;
        case 15:  // Notes
            return 200;
        default:
            return 60;
    }
}

int DomainGrid::Reload(CDomainDatabase* db) {
    const int rc = m_pModel->Reload(db, m_strTable, m_strSort);
    ApplyColumnOrder();
    return rc;
}

void DomainGrid::ApplyColumnOrder() {
    QHeaderView* header = horizontalHeader();
    const int count = std::min<int>(g_Settings.nColumns, kGridColumns);
    for (int position = 0; position < count; ++position) {
        const int column = g_Settings.nColumnOrder[position];
        if (column < 0 || column >= header->count()) {
            continue;
        }
        const int from = header->visualIndex(column);
        if (from != position) {
            header->moveSection(from, position);
        }
    }
}
