#pragma once
// The charts of a monitored domain's kept measurements, for the record dialog: the link
// totals over time, the link signals' ranks over time (rank 1 at the top), and the web
// archive's days with a capture per year as bars (from the newest row that has them).

#include <QWidget>
#include <vector>

#include "db/HistoryTable.h"

class QChart;
class QTabWidget;

class HistoryCharts : public QWidget {
    Q_OBJECT

  public:
    explicit HistoryCharts(QWidget* parent = nullptr);

    // Draws the charts anew from `rows` (oldest first).
    void SetRows(const std::vector<HistoryRow>& rows);

    // The charts, for the tests: "links", "ranks", "archive".
    QChart* Chart(const QString& name) const;

  private:
    QTabWidget* m_pTabs = nullptr;
};
