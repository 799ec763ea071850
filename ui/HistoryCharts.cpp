/*
 * Builds three charts from a domain's history rows and shows each on its own tab. SetRows deletes
 * the old tabs with their views, then builds the links, ranks and archive charts afresh. Each
 * chart gets an object name, so Chart can find it by name. The line charts add one series per
 * count or rank, drop any series left without points, then fit a time axis and a value axis around
 * the data. An empty row list leaves no tabs; the axis code relies on that, since it reads the
 * first and last rows.
 */
#include "ui/HistoryCharts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <string_view>

namespace {

// The measured engines and Total, as HistoryRow::counts holds them (RegAvailable is no link
// count).
constexpr std::size_t kLinkCounts = kHistoryCounts.size() - 1;

// "YYYY-MM-DDThh:mm:ssZ": the trailing Z makes it UTC.
QDateTime Taken(const HistoryRow& row) {
    return QDateTime::fromString(QString::fromStdString(row.taken), Qt::ISODate);
}

QChart* NewChart(const QString& name, const QString& title) {
    auto* chart = new QChart;
    chart->setObjectName(name);
    chart->setTitle(title);
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

// A time axis over the rows' dates and a value axis; the series are attached to both.
void AddTimeAxes(QChart* chart, const std::vector<HistoryRow>& rows, double low, double high,
                 bool reversed) {
    auto* time = new QDateTimeAxis;
    time->setFormat(QStringLiteral("yyyy-MM-dd"));
    QDateTime first = Taken(rows.front());
    QDateTime last = Taken(rows.back());
    // A single date would give an empty range, so the axis is widened by a day each way to stay
    // drawable.
    if (first == last) {
        first = first.addDays(-1);
        last = last.addDays(1);
    }
    time->setRange(first, last);
    // One tick per row, kept within 2 to 6: 1 row gives 2 ticks, 4 rows give 4, 20 rows give 6.
    time->setTickCount(std::min<int>(6, std::max<int>(2, static_cast<int>(rows.size()))));
    auto* values = new QValueAxis;
    values->setLabelFormat(QStringLiteral("%d"));
    // A flat top, such as all zeros, would collapse the range, so it is stretched to low + 1.
    values->setRange(low, high > low ? high : low + 1);
    values->setReverse(reversed);
    chart->addAxis(time, Qt::AlignBottom);
    chart->addAxis(values, Qt::AlignLeft);
    // Must run after the series are added, since only series already in the chart get attached
    // here.
    for (QAbstractSeries* series : chart->series()) {
        series->attachAxis(time);
        series->attachAxis(values);
    }
}

// One line per column that was measured at least once; points only where it was measured.
QChart* LinksChart(const std::vector<HistoryRow>& rows) {
    QChart* chart = NewChart(QStringLiteral("links"), QObject::tr("Links over time"));
    double high = 0;
    for (std::size_t c = 0; c < kLinkCounts; ++c) {
        auto* series = new QLineSeries;
        series->setName(QString::fromLatin1(kHistoryCounts[c].data(),
                                            static_cast<qsizetype>(kHistoryCounts[c].size())));
        series->setPointsVisible(true);
        for (const HistoryRow& row : rows) {
            // A negative count marks a column not measured in that row, so the row gives no point
            // rather than a zero.
            if (row.counts[c] >= 0) {
                series->append(static_cast<qreal>(Taken(row).toMSecsSinceEpoch()),
                               static_cast<qreal>(row.counts[c]));
                high = std::max(high, static_cast<double>(row.counts[c]));
            }
        }
        // The chart never took this series, so it is deleted here.
        if (series->count() == 0) {
            delete series;
            continue;
        }
        chart->addSeries(series);
    }
    // The 5% headroom keeps the top point off the edge: a highest count of 200 gives an axis of 0
    // to 210.
    AddTimeAxes(chart, rows, 0, high * 1.05, false);
    return chart;
}

QChart* RanksChart(const std::vector<HistoryRow>& rows) {
    QChart* chart = NewChart(QStringLiteral("ranks"), QObject::tr("Ranks over time (1 is best)"));
    // Starts at 1 so the axis spans at least 1 to 1.05 when there are no ranks; the axis is
    // reversed so that rank 1 sits at the top.
    double high = 1;
    for (std::size_t r = 0; r < kHistoryRanks.size(); ++r) {
        auto* series = new QLineSeries;
        series->setName(QString::fromLatin1(kHistoryRanks[r].data(),
                                            static_cast<qsizetype>(kHistoryRanks[r].size())));
        series->setPointsVisible(true);
        for (const HistoryRow& row : rows) {
            // A rank that is absent in a row is skipped.
            if (row.ranks[r]) {
                series->append(static_cast<qreal>(Taken(row).toMSecsSinceEpoch()),
                               static_cast<qreal>(*row.ranks[r]));
                high = std::max(high, static_cast<double>(*row.ranks[r]));
            }
        }
        if (series->count() == 0) {
            delete series;
            continue;
        }
        chart->addSeries(series);
    }
    AddTimeAxes(chart, rows, 1, high * 1.05, true);
    return chart;
}

QChart* ArchiveChart(const std::vector<HistoryRow>& rows) {
    QChart* chart =
        NewChart(QStringLiteral("archive"), QObject::tr("Days with an archive capture per year"));
    // The newest row that has the archive's years holds the whole history of captures.
    std::vector<ArchiveYear> years;
    // Walks back from the newest row and stops at the first whose years parse to a non-empty list;
    // when there is none, the bar set stays empty.
    for (auto row = rows.rbegin(); row != rows.rend() && years.empty(); ++row) {
        years = ParseArchiveYears(row->archiveYears);
    }
    auto* set = new QBarSet(QObject::tr("Days with a capture"));
    QStringList categories;
    double high = 1;
    for (const ArchiveYear& year : years) {
        *set << static_cast<qreal>(year.days);
        categories << QString::number(year.year);
        high = std::max(high, static_cast<double>(year.days));
    }
    auto* series = new QBarSeries;
    series->append(set);
    chart->addSeries(series);
    auto* axisX = new QBarCategoryAxis;
    axisX->append(categories);
    auto* axisY = new QValueAxis;
    axisY->setLabelFormat(QStringLiteral("%d"));
    axisY->setRange(0, high * 1.05);
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisX);
    series->attachAxis(axisY);
    // With one bar set only, a legend would add nothing.
    chart->legend()->hide();
    return chart;
}

}  // namespace

HistoryCharts::HistoryCharts(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("historyCharts"));
    m_pTabs = new QTabWidget;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pTabs);
}

void HistoryCharts::SetRows(const std::vector<HistoryRow>& rows) {
    // Each page is taken off the tab widget before it is deleted; deleting the view also deletes
    // the chart it owns.
    while (m_pTabs->count() > 0) {
        QWidget* page = m_pTabs->widget(0);
        m_pTabs->removeTab(0);
        delete page;
    }
    if (rows.empty()) {
        return;
    }
    const std::pair<QChart*, QString> charts[] = {{LinksChart(rows), tr("Links")},
                                                  {RanksChart(rows), tr("Ranks")},
                                                  {ArchiveChart(rows), tr("Archive")}};
    for (const auto& [chart, caption] : charts) {
        auto* view = new QChartView(chart);
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumSize(360, 240);
        m_pTabs->addTab(view, caption);
    }
}

QChart* HistoryCharts::Chart(const QString& name) const {
    for (int i = 0; i < m_pTabs->count(); ++i) {
        auto* view = qobject_cast<QChartView*>(m_pTabs->widget(i));
        if (view != nullptr && view->chart()->objectName() == name) {
            return view->chart();
        }
    }
    return nullptr;
}
