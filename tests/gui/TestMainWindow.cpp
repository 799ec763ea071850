// The main window offscreen, over a document whose install folder lives in a temporary
// directory; jobs are played by plain threads calling the front end.

#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>
#include <thread>

#include "SeededInstall.h"
#include "WriteLock.h"
#include "app/CVexmoorDoc.h"
#include "app/Settings.h"
#include "db/CDomainDatabase.h"
#include "ui/DomainGrid.h"
#include "ui/DomainTableModel.h"
#include "ui/MainWindow.h"
#include "ui/MessageBox.h"
#include "ui/QtFrontEnd.h"

namespace {

// Runs `body` on a thread of its own, as a job would, and waits for it.
template <typename Body>
void OnJobThread(Body body) {
    // Joining before returning means every call made by the body has finished when the test
    // resumes. Anything those calls handed to the GUI thread still needs the event loop, so the
    // tests follow with QTRY_ or qWait.
    std::thread job(body);
    job.join();
}

// Goes through the model's CellText, so the comparison sees the text the model formats for that
// cell, such as "?" for second.net's MSN column, which was seeded without a value.
QString Cell(const DomainGrid* grid, int row, int column) {
    return QString::fromStdString(grid->Model()->CellText(row, column));
}

// Counts rows whose column 0 equals url exactly. The tests expect 1, which shows a domain is
// present and was not shown a second time after a flush.
int CountUrl(const DomainGrid* grid, const std::string& url) {
    int count = 0;
    for (int row = 0; row < grid->Model()->rowCount(); ++row) {
        count += grid->Model()->CellText(row, 0) == url ? 1 : 0;
    }
    return count;
}

}  // namespace

// Each slot gets a fresh temporary install, front end, document and window from init, and loses
// them in cleanup, so no test sees rows, settings or files left by another.
class TestMainWindow : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void showsBothTablesWithTheirRows();
    void columnOrderFollowsTheSettingsAcrossReloads();
    void rowsAppendedByAJobArriveInOneBatch();
    void post1124FlushesQueuedCommandsThenBeeps();
    void post1124WithoutADatabaseDoesNothing();
    void aFlushThatFailsIsShownAndItsResultsStayQueued();
    void closingWithResultsThatCannotBeWrittenAsksFirst();
    void progressReachesTheBarAndTheStatusBar();
    void destroyedWindowReceivesNothing();
    void newDatabaseStartsFromTheTemplate();

  private:
    // Opens the default database and waits until both grids show it.
    void OpenDefault();

    // The members are declared in the order init builds them, and cleanup destroys them in
    // reverse. The window, which refers to the document and the front end, goes before both, and
    // the folder goes last.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QtFrontEnd> m_frontEnd;
    std::unique_ptr<CVexmoorDoc> m_doc;
    std::unique_ptr<MainWindow> m_window;
};

void TestMainWindow::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // What the window remembers lives in the test's folder, not the user's settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       m_dir->filePath(QStringLiteral("config")));
    // The seed puts two rows in Temp and one in Main. OpenDefault and several tests rely on those
    // counts of 2 and 1 and on plain.com already being present.
    QVERIFY(MakeSeededInstall(m_dir->path(),
                              {"INSERT INTO [Temp] (URL, MSN) VALUES ('plain.com', 3)",
                               "INSERT INTO [Temp] (URL) VALUES ('second.net')",
                               "INSERT INTO [Main] (URL, Monitoring) VALUES ('kept.org', 1)"}));

    m_frontEnd = std::make_unique<QtFrontEnd>();
    // The document keeps the front end's pointer, so the front end has to outlive it, and cleanup
    // resets the document first.
    m_doc = std::make_unique<CVexmoorDoc>(m_frontEnd.get());
    {
        // Pages may lead to the fake servers on 127.0.0.1.
        ServicesConfig services;
        services.AllowPrivateAddresses = true;
        m_doc->SetServices(services);
    }
    // The window is built last, after the services are set, and takes the document and front end
    // by reference.
    m_window = std::make_unique<MainWindow>(*m_doc, *m_frontEnd);
}

void TestMainWindow::cleanup() {
    // The window is reset before the document and front end it refers to; the folder goes last
    // because it holds the database files.
    m_window.reset();
    m_doc.reset();
    m_frontEnd.reset();
    m_dir.reset();
}

void TestMainWindow::OpenDefault() {
    // Rows reach the grids after OnNewDocument returns, so the evaluation count is polled. Once it
    // shows 2, the monitoring grid is expected to hold its 1 row already and is compared directly.
    m_doc->OnNewDocument();
    QTRY_COMPARE(m_window->EvaluationGrid()->Model()->rowCount(), 2);
    QCOMPARE(m_window->MonitoringGrid()->Model()->rowCount(), 1);
}

void TestMainWindow::showsBothTablesWithTheirRows() {
    // The window is shown and waited on until it is exposed, so the mapTo positions and splitter
    // sizes checked below come from a laid-out window.
    m_window->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    OpenDefault();

    QCOMPARE(m_window->windowTitle(), QStringLiteral("Default - Kestrova"));
    DomainGrid* eval = m_window->EvaluationGrid();
    DomainGrid* monitor = m_window->MonitoringGrid();
    QCOMPARE(eval->Table(), std::string("Temp"));
    QCOMPARE(monitor->Table(), std::string("Main"));
    QCOMPARE(Cell(eval, 0, 0), QStringLiteral("plain.com"));
    QCOMPARE(Cell(eval, 0, 1), QStringLiteral("3"));
    QCOMPARE(Cell(eval, 1, 1), QStringLiteral("?"));
    QCOMPARE(Cell(monitor, 0, 0), QStringLiteral("kept.org"));
    QCOMPARE(Cell(monitor, 0, 14), QStringLiteral("Yes"));

    // The grids sit under their captions, the evaluation pane above.
    const auto* evalCaption = m_window->findChild<QLabel*>(QStringLiteral("evaluationGridCaption"));
    const auto* monitorCaption =
        m_window->findChild<QLabel*>(QStringLiteral("monitoringGridCaption"));
    QVERIFY(evalCaption && monitorCaption);
    QCOMPARE(evalCaption->text(), QStringLiteral("Domain Evaluation:"));
    QCOMPARE(monitorCaption->text(), QStringLiteral("Domain Monitoring:"));
    QVERIFY(eval->isVisible() && monitor->isVisible());
    QVERIFY(eval->mapTo(m_window.get(), QPoint()).y() <
            monitor->mapTo(m_window.get(), QPoint()).y());
    const auto* splitter = m_window->findChild<QSplitter*>(QStringLiteral("gridSplitter"));
    QVERIFY(splitter);
    // value(0) yields 0 when the splitter has no panes, so a missing pane shows up as a mismatch
    // instead of an out-of-range access.
    QCOMPARE(splitter->sizes().value(0), MainWindow::kEvaluationPaneHeight);

    // Widths from the fonts, fixed row heights, whole rows selected, nothing editable.
    for (DomainGrid* grid : {eval, monitor}) {
        // For all 16 columns, each header section must be the width the grid computes for that
        // column.
        for (int column = 0; column < 16; ++column) {
            QCOMPARE(grid->horizontalHeader()->sectionSize(column), grid->ColumnWidth(column));
        }
        QCOMPARE(grid->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
        QCOMPARE(grid->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    }
}

void TestMainWindow::columnOrderFollowsTheSettingsAcrossReloads() {
    // Total (column 8) shown second, the others after it in their own order.
    g_Settings.nColumnOrder = {0, 8, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15};
    // The order is set before opening, so the first load already applies it. Position p shows
    // logical column nColumnOrder[p], so position 1 shows column 8.
    OpenDefault();
    for (DomainGrid* grid : {m_window->EvaluationGrid(), m_window->MonitoringGrid()}) {
        QHeaderView* header = grid->horizontalHeader();
        for (int position = 0; position < 16; ++position) {
            QCOMPARE(header->logicalIndex(position), g_Settings.nColumnOrder[position]);
        }
    }

    // A column the user widened keeps its width over a reload; a changed order shows at once.
    DomainGrid* eval = m_window->EvaluationGrid();
    // Logical section 0 is widened to 222 before the reload. After the model reset it must still
    // be 222, while the new order takes effect.
    eval->horizontalHeader()->resizeSection(0, 222);
    g_Settings.nColumnOrder = {15, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    // The spy is created before ReloadGrids, so the reset it causes is counted; exactly one reset
    // of the evaluation model is expected.
    QSignalSpy reset(eval->Model(), &QAbstractItemModel::modelReset);
    m_frontEnd->ReloadGrids();
    QTRY_COMPARE(reset.count(), 1);
    QCOMPARE(eval->horizontalHeader()->sectionSize(0), 222);
    for (DomainGrid* grid : {m_window->EvaluationGrid(), m_window->MonitoringGrid()}) {
        // With the order {15, 0, …, 14}, position 0 shows column 15, position 1 shows column 0,
        // and the last position, 15, shows column 14.
        QCOMPARE(grid->horizontalHeader()->logicalIndex(0), 15);
        QCOMPARE(grid->horizontalHeader()->logicalIndex(1), 0);
        QCOMPARE(grid->horizontalHeader()->logicalIndex(15), 14);
    }
}

void TestMainWindow::rowsAppendedByAJobArriveInOneBatch() {
    OpenDefault();
    DomainGrid* eval = m_window->EvaluationGrid();
    QSignalSpy inserted(eval->Model(), &QAbstractItemModel::rowsInserted);

    constexpr int kRows = 500;
    // All 500 appends run on another thread and return before the grid changes.
    OnJobThread([this] {
        for (int i = 0; i < kRows; ++i) {
            m_frontEnd->AppendEvaluationRow("job" + std::to_string(i) + ".com");
        }
    });
    QCOMPARE(eval->Model()->rowCount(), 2);  // nothing reaches the grid before the timer
    QTRY_COMPARE_WITH_TIMEOUT(eval->Model()->rowCount(), 2 + kRows, 5000);
    // A single rowsInserted covers all 500 rows, so the appends were delivered as one batch rather
    // than row by row.
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(Cell(eval, 2, 0), QStringLiteral("job0.com"));
    // Appended rows follow the 2 seeded ones: job0 lands at row 2 and job499 at row 2 + 499 = 501,
    // which is 1 + kRows.
    QCOMPARE(Cell(eval, 1 + kRows, 0), QStringLiteral("job499.com"));
    // A row appended with only its URL shows "?" in the other columns, as columns 8 and 15 check.
    QCOMPARE(Cell(eval, 1 + kRows, 8), QStringLiteral("?"));
    QCOMPARE(Cell(eval, 1 + kRows, 15), QStringLiteral("?"));
    QCOMPARE(m_window->MonitoringGrid()->Model()->rowCount(), 1);
}

void TestMainWindow::post1124FlushesQueuedCommandsThenBeeps() {
    OpenDefault();
    DomainGrid* eval = m_window->EvaluationGrid();
    // The raw pointer is captured by the job lambda; this is sound only because OnJobThread joins
    // before the test goes on.
    CDomainDatabase* db = m_doc->DomainDB();
    QSignalSpy tones(m_frontEnd.get(), &QtFrontEnd::toneSounded);

    OnJobThread([db, this] {
        // Each pushed string starts with "A", and the domain shown is the text after it:
        // "Afresh-one.com" appears as fresh-one.com.
        db->PushStrStack("Afresh-one.com");
        db->PushStrStack("Afresh-two.com");
        db->PushStrStack("Aplain.com");  // already in Temp: not inserted again
        m_frontEnd->Post1124();
    });
    // The 2 seeded rows plus the two new domains give 4; plain.com already exists and adds
    // nothing.
    QTRY_COMPARE(eval->Model()->rowCount(), 4);
    // After Post1124 the command queue is empty and the table itself holds the same 4 rows.
    QCOMPARE(db->PendingCommands(), std::size_t{0});
    QCOMPARE(db->CountRows("Temp"), 4);
    // The flush sounds toneSounded twice, which is polled because the signal comes from queued
    // work.
    QTRY_COMPARE(tones.count(), 2);
    // Rows the manager may have shown while the commands were queued are not shown twice.
    QCOMPARE(eval->Model()->rowCount(), 4);
    QCOMPARE(CountUrl(eval, "fresh-one.com"), 1);
    QCOMPARE(CountUrl(eval, "fresh-two.com"), 1);
    QCOMPARE(CountUrl(eval, "plain.com"), 1);
}

void TestMainWindow::aFlushThatFailsIsShownAndItsResultsStayQueued() {
    OpenDefault();
    CDomainDatabase* db = m_doc->DomainDB();
    // Every box is answered Ok, so the error box cannot block the test.
    MessageBox::SetTestAnswer(QMessageBox::Ok);
    // Counting from the current total lets the test expect exactly one new box.
    const int boxesBefore = MessageBox::ShownCount();
    {
        // Another program holds the file longer than the connection waits.
        WriteLock other(db->DatabasePath());
        OnJobThread([db, this] {
            db->PushStrStack("Afresh-one.com");
            m_frontEnd->Post1124();
        });
        // 15 seconds leaves room for the connection's own wait on the lock before it reports
        // failure.
        QTRY_COMPARE_WITH_TIMEOUT(MessageBox::ShownCount(), boxesBefore + 1, 15000);
    }
    // The same text must reach the box, the status bar and the log pane.
    const QString expected = QStringLiteral(
        "cannot write the results to the database (1 wait and are tried again): database is "
        "locked");
    QCOMPARE(MessageBox::LastText(), expected);
    QCOMPARE(m_window->statusBar()->currentMessage(), expected);
    QVERIFY(m_window->findChild<QPlainTextEdit*>(QStringLiteral("logText"))
                ->toPlainText()
                .contains(expected));
    // The failed write stays queued as one pending command.
    QCOMPARE(db->PendingCommands(), std::size_t{1});
    // The next flush writes them.
    m_frontEnd->Post1124();
    QTRY_COMPARE(CountUrl(m_window->EvaluationGrid(), "fresh-one.com"), 1);
    QCOMPARE(db->PendingCommands(), std::size_t{0});
}

void TestMainWindow::closingWithResultsThatCannotBeWrittenAsksFirst() {
    OpenDefault();
    CDomainDatabase* db = m_doc->DomainDB();
    // The result is queued without any flush, so closing finds one result still to write.
    db->PushStrStack("Afresh-one.com");
    {
        WriteLock other(db->DatabasePath());
        // Cancel keeps the window open and the results queued.
        MessageBox::SetTestAnswer(QMessageBox::Cancel);
        // close() returns false when the window refuses to close, which is what Cancel must cause.
        QVERIFY(!m_window->close());
        QVERIFY(MessageBox::LastText().startsWith(
            QStringLiteral("1 results could not be written to the database")));
        QCOMPARE(m_doc->QueuedResults(), std::size_t{1});
    }
    // Once the file is free, closing writes them first.
    MessageBox::SetTestAnswer(QMessageBox::Discard);
    m_window->close();
    QCOMPARE(m_doc->QueuedResults(), std::size_t{0});
    // UrlExists returns a number, and non-zero means the domain was found.
    QCOMPARE(db->UrlExists("fresh-one.com") != 0, true);
}

void TestMainWindow::post1124WithoutADatabaseDoesNothing() {
    OpenDefault();
    const std::string missing = m_dir->filePath(QStringLiteral("missing.mdb")).toStdString();
    // The path lies inside the temporary folder but no file was created there, so the open fails.
    QVERIFY(!m_doc->OnOpenDocument(missing));
    // A failed open keeps the open database, its rows and its title.
    QCOMPARE(m_window->EvaluationGrid()->Model()->rowCount(), 2);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Default - Kestrova"));
    // Closing the database leaves the document with nothing open when Post1124 arrives.
    m_doc->DomainDB()->CloseDatabase();

    QSignalSpy flushes(m_frontEnd.get(), &QtFrontEnd::flushRequested);
    QSignalSpy tones(m_frontEnd.get(), &QtFrontEnd::toneSounded);
    OnJobThread([this] { m_frontEnd->Post1124(); });
    // flushRequested fires once, which shows the post reached the GUI side.
    QTRY_COMPARE(flushes.count(), 1);
    // qWaitFor returns false when 400 ms pass with no tone, which is the outcome required.
    QVERIFY(!QTest::qWaitFor([&] { return !tones.isEmpty(); }, 400));
}

void TestMainWindow::progressReachesTheBarAndTheStatusBar() {
    OnJobThread([this] {
        m_frontEnd->SetProgressBar(40);
        m_frontEnd->Post1125(" Progress: 40 %");
    });
    // Both values are polled because the calls made on the job thread reach the widgets later.
    QTRY_COMPARE(m_window->ProgressBar()->value(), 40);
    QTRY_COMPARE(m_window->ProgressLabel()->text(), QStringLiteral(" Progress: 40 %"));
}

void TestMainWindow::destroyedWindowReceivesNothing() {
    OpenDefault();
    CDomainDatabase* db = m_doc->DomainDB();
    // Only the window is destroyed; the document and front end live on. Every call below must then
    // reach no widget.
    m_window.reset();

    OnJobThread([db, this] {
        db->PushStrStack("Aorphan.com");
        m_frontEnd->AppendEvaluationRow("orphan.com");
        m_frontEnd->Post1124();
        m_frontEnd->Post1125(" Progress: 10 %");
        m_frontEnd->SetProgressBar(10);
        m_frontEnd->ReloadGrids();
    });
    // The rows appended without a window still leave the front end's pending list, down to zero.
    QTRY_COMPARE(m_frontEnd->PendingRowCount(), std::size_t{0});
    // Two batch intervals give any timer-driven delivery the chance to run before the queue is
    // checked.
    QTest::qWait(2 * QtFrontEnd::kAppendBatchMs);
    // Nobody flushed the queued command.
    QCOMPARE(db->PendingCommands(), std::size_t{1});
}

void TestMainWindow::newDatabaseStartsFromTheTemplate() {
    OpenDefault();
    auto* action = m_window->findChild<QAction*>(QStringLiteral("actionNewDatabase"));
    QVERIFY(action);
    // The rows under evaluation are discarded, as answered.
    MessageBox::SetTestAnswer(QMessageBox::Discard);
    // The prompt about the evaluation rows is answered with Discard. The answer is then reset to
    // NoButton, so later boxes are not answered by it.
    action->trigger();
    MessageBox::SetTestAnswer(QMessageBox::NoButton);
    QTRY_COMPARE(m_window->EvaluationGrid()->Model()->rowCount(), 0);
    QCOMPARE(m_window->MonitoringGrid()->Model()->rowCount(), 0);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Untitled - Kestrova"));
    // The new database is created under DB in the install folder and named after the window title.
    QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("DB/Untitled.mdb"))));

    // A second New makes a second file; what went into the first stays there.
    QCOMPARE(m_doc->DomainDB()->ExecuteSQL("INSERT INTO [Main] (URL) VALUES ('kept.net')"), 0);
    // A second New counts the title up to "Untitled 2" and creates its own file, with an empty
    // Main.
    action->trigger();
    QTRY_COMPARE(m_window->windowTitle(), QStringLiteral("Untitled 2 - Kestrova"));
    QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("DB/Untitled 2.mdb"))));
    QCOMPARE(m_window->MonitoringGrid()->Model()->rowCount(), 0);
    // Reopening the first file brings back the kept.net row inserted before the second New, so its
    // monitoring grid shows 1.
    QVERIFY(
        m_doc->OnOpenDocument(m_dir->filePath(QStringLiteral("DB/Untitled.mdb")).toStdString()));
    QTRY_COMPARE(m_window->MonitoringGrid()->Model()->rowCount(), 1);
}

QTEST_MAIN(TestMainWindow)
#include "TestMainWindow.moc"
