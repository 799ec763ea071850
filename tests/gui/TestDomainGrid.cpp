// The domain grids over a real document and database, offscreen: header clicks, row clicks,
// every command of the right-click menus, the record dialog flows and header drags. Pages
// that would open in the browser and text put on the clipboard are recorded instead.

#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QBrush>
#include <QCalendarWidget>
#include <QChart>
#include <QCheckBox>
#include <QColor>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <string>
#include <vector>

#include "FakeServer.h"
#include "GridRows.h"
#include "ModalAnswer.h"
#include "SeededInstall.h"
#include "TestServices.h"
#include "app/CVexmoorDoc.h"
#include "app/Settings.h"
#include "db/CDomainDatabase.h"
#include "db/ColumnCatalogue.h"
#include "ui/Clipboard.h"
#include "ui/DomainGrid.h"
#include "ui/DomainTableModel.h"
#include "ui/HistoryCharts.h"
#include "ui/MessageBox.h"
#include "ui/QtFrontEnd.h"
#include "ui/RecordDialog.h"

namespace {

using Strings = std::vector<std::string>;

// Model column indices used by the tests. Elsewhere, columns 1–7 hold the engine counts, 9–11 the
// directory Yes/No cells, and 14 the monitoring flag.
constexpr int kTotal = 8;
constexpr int kRegAvailable = 12;
constexpr int kExpiryDate = 13;
constexpr int kNotes = 15;

// Service bases given to the document in init(), so the pages the grid opens can be compared
// exactly.
const char* const kShop = "https://shop.test/";
const char* const kWhois = "https://whois.test/";
const char* const kRegistrar = "https://registrar.test/home";
// The refusal shown when New is given a domain already in either table.
const QString kAlreadyThere =
    QStringLiteral("This domain already exists in the Domain Monitoring/Evaluation Spreadsheet");

// The model's display text: for example, "?" for a count not measured yet and " " for an empty
// expiry.
QString Cell(const DomainGrid* grid, int row, int column) {
    return QString::fromStdString(grid->Model()->CellText(row, column));
}

// Column 0 in model row order, which follows the current sort.
Strings Urls(const DomainGrid* grid) {
    Strings urls;
    for (int row = 0; row < grid->Model()->rowCount(); ++row) {
        urls.push_back(grid->Model()->CellText(row, 0));
    }
    return urls;
}

// RowOf returns -1 for a missing URL. The placeholder text then makes the comparison fail with a
// readable value instead of reading row -1.
QString CellOf(const DomainGrid* grid, const std::string& url, int column) {
    const int row = RowOf(grid, url);
    return row < 0 ? QStringLiteral("<no row>") : Cell(grid, row, column);
}

// Runs the command of the grid's right-click menu named `action`, as opened over `column`.
void Trigger(DomainGrid* grid, const char* action, int column = 0) {
    std::unique_ptr<QMenu> menu(grid->CreateContextMenu(column));
    auto* command = menu->findChild<QAction*>(QString::fromLatin1(action));
    QVERIFY2(command != nullptr, action);
    command->trigger();
}

// sectionViewportPosition takes a logical index, so the click lands on the right column even after
// sections have been moved.
void ClickHeader(DomainGrid* grid, int column) {
    QHeaderView* header = grid->horizontalHeader();
    const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
}

// Scrolling first keeps the visual rectangle inside the viewport, so the click lands on the cell.
void ClickCell(DomainGrid* grid, int row, int column) {
    const QModelIndex index = grid->Model()->index(row, column);
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
}

// Unlike the helper in the dialog tests, this one has no default type and takes a Latin-1 name.
template <typename T>
T* Field(QWidget* dialog, const char* name) {
    auto* field = dialog->findChild<T*>(QString::fromLatin1(name));
    if (field == nullptr) {
        qWarning("no field %s", name);
    }
    return field;
}

void ClickOk(QWidget* dialog) {
    Field<QPushButton>(dialog, "okButton")->click();
}

// Picks a day in the dialog's calendar as a click would.
void PickDay(QWidget* dialog, const QDate& day) {
    auto* calendar = Field<QCalendarWidget>(dialog, "calendar");
    calendar->setSelectedDate(day);
    emit calendar->clicked(day);
}

}  // namespace

// Both grids sit in one window over a real document. Every test starts from the same seeded rows:
// four in the evaluation table and one in the monitoring table.
class TestDomainGrid : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void headerClicksSortAscendingDescendingAscending();
    void clickCopiesTheUrlAndAYesOpensTheRegistrar();
    void menusOfferTheCommandsOfTheirTable();
    void deleteAsksWithTheCountAndTheDeleteKeyDoesTheSame();
    void commandsNeedASelectedRowAndADatabase();
    void updateMeasuresTheSelectedDomainsAgain();
    void editStoresTheRowAsTyped();
    void editTakesTheDateFromTypingOrTheCalendar_data();
    void editTakesTheDateFromTypingOrTheCalendar();
    void editRefusesATypedTextThatIsNoDate();
    void editKeepsWhatTheUserDidNotTouch();
    void recordDialogTakesDomainNamesOnly();
    void editOfAMonitoredRowChartsItsHistory();
    void newAddsARow_data();
    void newAddsARow();
    void newRefusesADomainOfEitherTable();
    void returnUpMovesRowsBackToEvaluation();
    void pagesOpenAndNamesGoToTheClipboard_data();
    void pagesOpenAndNamesGoToTheClipboard();
    void viewSearchResultsGoesByTheColumn_data();
    void viewSearchResultsGoesByTheColumn();
    void onlyWebPagesGoToTheBrowser();
    void rightClickSearchesTheColumnUnderTheMouse();
    void headerDragMovesTheColumnInBothGrids();
    void columnsFitTheirTextsAndKeepTheUsersWidths();
    void columnChooserShowsColouredFactsThatSortAndAreRemembered();
    void editShowsTheRegistryLifecycleOfACheckedDomain();

  private:
    // Reloads both grids, the way the main window responds to the front end's reloadRequested
    // signal.
    void ReloadBoth();
    // Points the link query of every engine at `base` + name + "?q=!K".
    void SetLinkQueries(const std::string& base);

    // The declaration order does not decide teardown; cleanup() resets these in its own order.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QtFrontEnd> m_frontEnd;
    std::unique_ptr<CVexmoorDoc> m_doc;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window through the layout; raw pointers that are valid until m_window is reset.
    DomainGrid* m_eval = nullptr;
    DomainGrid* m_monitor = nullptr;
    // URLs the grids asked to open, collected by SetUrlOpener so that no browser starts.
    Strings m_opened;
    // Texts the Clipboard test hook received, in order; m_clipboardModes holds the matching modes
    // at the same positions.
    QStringList m_clipboard;
    QList<QClipboard::Mode> m_clipboardModes;
    int m_boxesBefore = 0;
};

// The seeded rows differ in which columns are measured: one has a count, a total, availability, an
// expiry and a note; one has zeros; one has two engine counts; one has only its URL. A single row
// sits in the monitoring table.
void TestDomainGrid::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Remembered widths and answers live in the test's folder, not the user's settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       m_dir->filePath(QStringLiteral("config")));
    QVERIFY(MakeSeededInstall(
        m_dir->path(),
        {"INSERT INTO [Temp] (URL, MSN, Total, RegAvailable, ExpiryDate, Notes) VALUES "
         "('plain.com', 3, 5, 1, '2004-03-07', 'first')",
         "INSERT INTO [Temp] (URL, Total, RegAvailable) VALUES ('second.net', 0, 0)",
         "INSERT INTO [Temp] (URL, Google, DMOZ) VALUES ('www.third.org', 7, 1)",
         "INSERT INTO [Temp] (URL) VALUES ('www.shop.co.uk')",
         "INSERT INTO [Main] (URL, Monitoring) VALUES ('kept.org', 1)"}));

    // The front end is created before the document, which reports to it.
    m_frontEnd = std::make_unique<QtFrontEnd>();
    m_doc = std::make_unique<CVexmoorDoc>(m_frontEnd.get());
    ServicesConfig services = TestServices();
    // Fixed service bases make the opened pages predictable.
    services.ShopBase = kShop;
    services.WhoisBase = kWhois;
    services.RegistrarHome = kRegistrar;
    m_doc->SetServices(services);
    // Creates the document's database from the seeded install; the next line checks that it
    // opened.
    m_doc->OnNewDocument();
    QVERIFY(m_doc->DomainDB() != nullptr && m_doc->DomainDB()->IsOpen());

    m_window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(m_window.get());
    // Each grid is bound to one table by name. The layout reparents both grids to m_window.
    m_eval = new DomainGrid("Temp");
    m_monitor = new DomainGrid("Main");
    layout->addWidget(m_eval);
    layout->addWidget(m_monitor);
    m_opened.clear();
    m_clipboard.clear();
    m_clipboardModes.clear();
    for (DomainGrid* grid : {m_eval, m_monitor}) {
        grid->SetDocument(m_doc.get());
        // Both grids record URLs instead of opening them.
        grid->SetUrlOpener([this](const std::string& url) { m_opened.push_back(url); });
    }
    // What the main window does with the front end's requests.
    connect(m_frontEnd.get(), &QtFrontEnd::reloadRequested, m_window.get(),
            [this] { ReloadBoth(); });
    // A flush request is passed to the document's Handle1124.
    connect(m_frontEnd.get(), &QtFrontEnd::flushRequested, m_window.get(),
            [this] { m_doc->Handle1124(); });
    // The front end is given the evaluation grid's model.
    m_frontEnd->SetEvaluationModel(m_eval->Model());
    // The hook receives each text with its mode, so a test can tell the clipboard apart from the
    // primary selection.
    Clipboard::SetTestHook([this](const QString& text, QClipboard::Mode mode) {
        m_clipboard << text;
        m_clipboardModes << mode;
    });
    MessageBox::SetTestAnswer(QMessageBox::Ok);
    m_boxesBefore = MessageBox::ShownCount();

    m_window->resize(1400, 700);
    m_window->show();
    // Mouse clicks need an exposed window to land on real widget positions.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The grids are empty until their first reload.
    ReloadBoth();
    QCOMPARE(m_eval->Model()->rowCount(), 4);
    QCOMPARE(m_monitor->Model()->rowCount(), 1);
}

// Everything is torn down in an order that keeps each object alive while something still uses it.
void TestDomainGrid::cleanup() {
    // Jobs still running report to the front end; they end before it goes.
    if (m_doc) {
        // Waits up to 10 seconds for background jobs, so none reports to a front end that is
        // already destroyed.
        QVERIFY(m_doc->StopAndWait(std::chrono::seconds(10)));
    }
    // The window, and with it both grids, goes first, then the document, and the front end last,
    // because the document was given it.
    m_window.reset();
    m_doc.reset();
    m_frontEnd.reset();
    // Both hooks capture this, so they are cleared before the next test.
    Clipboard::SetTestHook({});
    MessageBox::SetTestAnswer(QMessageBox::NoButton);
    m_dir.reset();
}

void TestDomainGrid::ReloadBoth() {
    m_eval->Reload();
    m_monitor->Reload();
}

// SQLite's || builds each engine's link query from the base and the engine's Name. LoadEngines()
// then makes the document use the new rows.
void TestDomainGrid::SetLinkQueries(const std::string& base) {
    CDomainDatabase* db = m_doc->DomainDB();
    // ExecuteSQL returns 0 when the statement succeeded.
    QCOMPARE(db->ExecuteSQL("UPDATE [Engines] SET QueryLinkTo='" + base + "' || Name || '?q=!K'"),
             0);
    db->LoadEngines();
}

// The first click on a column sorts ascending, and each further click flips the direction.
void TestDomainGrid::headerClicksSortAscendingDescendingAscending() {
    // -1 (not measured, shown "?") sorts below 0.
    const auto totals = [this] {
        QStringList texts;
        for (int row = 0; row < m_eval->Model()->rowCount(); ++row) {
            texts << Cell(m_eval, row, kTotal);
        }
        return texts;
    };

    // The two unmeasured rows hold -1, shown as "?", so they sort below the row with 0.
    ClickHeader(m_eval, kTotal);
    QCOMPARE(m_eval->Sort(), std::string("Total ASC"));
    QCOMPARE(totals(), QStringList({"?", "?", "0", "5"}));

    ClickHeader(m_eval, kTotal);
    QCOMPARE(m_eval->Sort(), std::string("Total DESC"));
    QCOMPARE(totals(), QStringList({"5", "0", "?", "?"}));
    // Descending puts the only row with a total of 5 first.
    QCOMPARE(Urls(m_eval)[0], std::string("plain.com"));

    ClickHeader(m_eval, kTotal);
    QCOMPARE(m_eval->Sort(), std::string("Total ASC"));
    QCOMPARE(totals(), QStringList({"?", "?", "0", "5"}));

    // Another column starts ascending, even when it was sorted before; the sort survives
    // reloads and goes by the column, wherever it is shown.
    m_eval->horizontalHeader()->moveSection(m_eval->horizontalHeader()->visualIndex(0), 5);
    // Column 0 was moved to a different position, but the click targets the logical column, so the
    // sort still goes by URL.
    ClickHeader(m_eval, 0);
    QCOMPARE(m_eval->Sort(), std::string("URL ASC"));
    QCOMPARE(Urls(m_eval), Strings({"plain.com", "second.net", "www.shop.co.uk", "www.third.org"}));
    ClickHeader(m_eval, 0);
    QCOMPARE(m_eval->Sort(), std::string("URL DESC"));
    // Switching to another column starts it ascending.
    ClickHeader(m_eval, kTotal);
    QCOMPARE(m_eval->Sort(), std::string("Total ASC"));
    // Coming back to a column sorted before also starts ascending, not in the direction it had.
    ClickHeader(m_eval, 0);
    QCOMPARE(m_eval->Sort(), std::string("URL ASC"));
    // This goes through the front end's reloadRequested signal; QTRY waits until the reloaded rows
    // show the same sort.
    m_frontEnd->ReloadGrids();
    QTRY_COMPARE(Urls(m_eval)[3], std::string("www.third.org"));
    QCOMPARE(Urls(m_eval)[0], std::string("plain.com"));

    // Each grid sorts on its own.
    QVERIFY(m_monitor->Sort().empty());
}

// A left click anywhere on a row copies its domain. Only a Yes in the availability column also
// opens the registrar page.
void TestDomainGrid::clickCopiesTheUrlAndAYesOpensTheRegistrar() {
    // Anywhere on the row puts its domain in the primary selection, not on the clipboard.
    ClickCell(m_eval, RowOf(m_eval, "plain.com"), kNotes);
    QCOMPARE(m_clipboard, QStringList({"plain.com"}));
    // The domain goes to the X11-style primary selection, not to the clipboard.
    QCOMPARE(m_clipboardModes, QList<QClipboard::Mode>{QClipboard::Selection});
    QVERIFY(m_opened.empty());

    // A "No" in RegAvailable only copies; a "Yes" also opens the registrar.
    ClickCell(m_eval, RowOf(m_eval, "second.net"), kRegAvailable);
    QCOMPARE(m_clipboard.last(), QStringLiteral("second.net"));
    QVERIFY(m_opened.empty());
    ClickCell(m_eval, RowOf(m_eval, "plain.com"), kRegAvailable);
    QCOMPARE(m_clipboard.last(), QStringLiteral("plain.com"));
    // A Yes opens the registrar's home page from the services set in init().
    QCOMPARE(m_opened, Strings({kRegistrar}));

    // The right button copies nothing.
    const QModelIndex third = m_eval->Model()->index(RowOf(m_eval, "www.third.org"), 0);
    // A right click goes through the viewport and copies nothing.
    QTest::mouseClick(m_eval->viewport(), Qt::RightButton, {}, m_eval->visualRect(third).center());
    // Still the three texts from the left clicks.
    QCOMPARE(m_clipboard.size(), 3);
}

// Both menus share their commands except the fourth: the evaluation grid has New, the monitoring
// grid has Return Up.
void TestDomainGrid::menusOfferTheCommandsOfTheirTable() {
    const auto texts = [](DomainGrid* grid) {
        std::unique_ptr<QMenu> menu(grid->CreateContextMenu(0));
        QStringList list;
        for (QAction* action : menu->actions()) {
            // A separator is listed as "-" so the whole menu can be compared as one list.
            list << (action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        return list;
    };
    QCOMPARE(texts(m_eval), QStringList({"Delete", "Update", "Edit", "New", "-", "Open", "Go Daddy",
                                         "Go WHOIS", "View Search Results"}));
    QCOMPARE(texts(m_monitor), QStringList({"Delete", "Update", "Edit", "Return Up", "-", "Open",
                                            "Go Daddy", "Go WHOIS", "View Search Results"}));
}

// Delete asks first, naming the number of domains and the table; only Yes removes the rows.
void TestDomainGrid::deleteAsksWithTheCountAndTheDeleteKeyDoesTheSame() {
    // No: nothing goes.
    MessageBox::SetTestAnswer(QMessageBox::No);
    SelectRows(m_eval, {"plain.com", "www.third.org"});
    Trigger(m_eval, "actionDelete");
    // Two selected rows give the plural wording and the evaluation table's name.
    QCOMPARE(MessageBox::LastText(), QStringLiteral("Delete 2 domains from Domain Evaluation?"));
    // After No all four rows are still in the table.
    QCOMPARE(m_doc->DomainDB()->CountRows("Temp"), 4);

    MessageBox::SetTestAnswer(QMessageBox::Yes);
    SelectRows(m_eval, {"plain.com", "www.third.org"});
    Trigger(m_eval, "actionDelete");
    QCOMPARE(Urls(m_eval), Strings({"second.net", "www.shop.co.uk"}));
    QCOMPARE(m_doc->DomainDB()->CountRows("Temp"), 2);
    QCOMPARE(m_doc->DomainDB()->CountRows("Main"), 1);
    // One box for each Delete command.
    QCOMPARE(MessageBox::ShownCount(), m_boxesBefore + 2);

    // The Delete key asks the same; the Domain Monitoring grid deletes from its own table.
    SelectRows(m_monitor, {"kept.org"});
    // The grid needs focus for the key event to reach it.
    m_monitor->setFocus();
    QTest::keyClick(m_monitor, Qt::Key_Delete);
    // One row gives the singular wording and the monitoring table's name.
    QCOMPARE(MessageBox::LastText(), QStringLiteral("Delete 1 domain from Domain Monitoring?"));
    QCOMPARE(m_monitor->Model()->rowCount(), 0);
    // Deleting from the monitoring grid leaves the evaluation table alone.
    QCOMPARE(m_doc->DomainDB()->CountRows("Temp"), 2);
}

// With no selection, or with no document, every command does nothing: nothing is opened, copied,
// started or deleted, and no box appears, as the checks at the end show.
void TestDomainGrid::commandsNeedASelectedRowAndADatabase() {
    const char* const commands[] = {
        "actionDelete",  "actionUpdate",           "actionEdit", "actionOpen", "actionGoDaddy",
        "actionGoWhois", "actionViewSearchResults"};
    m_eval->clearSelection();
    // Triggered even though disabled; QAction::trigger() does nothing on a disabled action, and
    // the grid must not act anyway.
    for (const char* command : commands) {
        Trigger(m_eval, command);
    }
    m_monitor->clearSelection();
    Trigger(m_monitor, "actionReturnUp");
    // Without a selection the row commands are disabled; New is not.
    {
        std::unique_ptr<QMenu> menu(m_eval->CreateContextMenu(0));
        for (const char* command : commands) {
            QVERIFY2(!menu->findChild<QAction*>(QString::fromLatin1(command))->isEnabled(),
                     command);
        }
        // New needs no selected row, so it stays enabled.
        QVERIFY(menu->findChild<QAction*>(QStringLiteral("actionNew"))->isEnabled());
    }

    // A grid without a document, with a row selected.
    DomainGrid orphan("Temp");
    orphan.SetUrlOpener([this](const std::string& url) { m_opened.push_back(url); });
    // Rows are loaded straight from the document, so the grid has rows but nothing to run commands
    // against.
    orphan.Reload(*m_doc);
    QCOMPARE(orphan.Model()->rowCount(), 4);
    orphan.selectRow(0);
    for (const char* command : commands) {
        Trigger(&orphan, command);
    }
    // Sorting without a document keeps the loaded rows.
    orphan.SortByColumn(kTotal);
    QCOMPARE(orphan.Model()->rowCount(), 4);

    // These checks cover both phases, the empty selection and the grid with no document.
    QVERIFY(m_opened.empty());
    QVERIFY(m_clipboard.isEmpty());
    QVERIFY(!m_doc->IsBusy());
    QCOMPARE(m_doc->DomainDB()->CountRows("Temp"), 4);
    QCOMPARE(m_doc->DomainDB()->CountRows("Main"), 1);
    QCOMPARE(MessageBox::ShownCount(), m_boxesBefore);
}

// Update measures only the selected rows. Every engine's link and directory queries point at a
// local server that answers each request with a count of 42 and a page containing "listed".
void TestDomainGrid::updateMeasuresTheSelectedDomainsAgain() {
    FakeServer server;
    server.Get("/count/.*", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><body>Results: 42 pages</body></html>", "text/html");
    });
    server.Get("/listed/.*", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><body>the site is listed here</body></html>", "text/html");
    });
    server.Start();
    CDomainDatabase* db = m_doc->DomainDB();
    // The search text "Results: " makes the count on the fake page read as 42.
    QCOMPARE(
        db->ExecuteSQL("UPDATE [Engines] SET QueryLinkTo='" + server.Url("/count/") +
                       "' || Name || '?q=!K', SearchFor='Results: ', SearchForNum=1, "
                       "LinkToResPos=0, QueryListed='" +
                       server.Url("/listed/") + "' || Name || '?q=!K', ListedSearchFor='listed'"),
        0);
    db->LoadEngines();

    SelectRows(m_eval, {"second.net", "www.shop.co.uk"});
    // Update runs in the background. The cell is polled for up to 15 seconds, then the document
    // must become idle.
    Trigger(m_eval, "actionUpdate");
    QTRY_COMPARE_WITH_TIMEOUT(CellOf(m_eval, "second.net", 1), QStringLiteral("42"), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(m_doc->IsBusy(), false, 15000);
    for (const std::string url : {"second.net", "www.shop.co.uk"}) {
        // Columns 1–7 are filled from the count page.
        for (int engineColumn = 1; engineColumn <= 7; ++engineColumn) {
            QCOMPARE(CellOf(m_eval, url, engineColumn), QStringLiteral("42"));
        }
        // Columns 9–11 become Yes because the listed page contains the searched word.
        for (int directoryColumn = 9; directoryColumn <= 11; ++directoryColumn) {
            QCOMPARE(CellOf(m_eval, url, directoryColumn), QStringLiteral("Yes"));
        }
    }
    // Rows not selected keep their values.
    QCOMPARE(CellOf(m_eval, "plain.com", 1), QStringLiteral("3"));
    QCOMPARE(CellOf(m_eval, "plain.com", 2), QStringLiteral("?"));
    // 20 requests: 2 domains, each with 10 requests, one for each of the 7 count columns and the 3
    // directory columns.
    QCOMPARE(server.requestCount(), 20);
}

// Edit opens the dialog on the topmost selected row. OK rewrites that row, renaming it when the
// URL changed, and leaves its measured counts alone.
void TestDomainGrid::editStoresTheRowAsTyped() {
    // The rows are selected bottom row first; the dialog still uses the one higher in the grid.
    SelectRows(m_eval, {"www.third.org", "plain.com"});
    AnswerNextDialog<RecordDialog>([](RecordDialog* dialog) {
        // Filled from the first selected row, from the top.
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Edit Record"));
        QCOMPARE(dialog->Url(), QStringLiteral("plain.com"));
        QCOMPARE(dialog->CalendarDate(), QDate(2004, 3, 7));
        QCOMPARE(dialog->Available(), std::optional<bool>(true));
        QVERIFY(!dialog->Monitoring());
        QCOMPARE(dialog->Notes(), QStringLiteral("first"));
        // The typed date starts empty; the stored expiry is shown in the calendar instead.
        QVERIFY(dialog->TypedDate().isEmpty());

        // The scheme and trailing slash are stripped, so the row is stored under the bare domain.
        Field<QLineEdit>(dialog, "urlEdit")->setText(QStringLiteral("http://oneil.com/"));
        Field<QPlainTextEdit>(dialog, "notesEdit")->setPlainText(QStringLiteral("it's 'mine'"));
        // Seven characters is the Edit threshold, so this text is read.
        Field<QLineEdit>(dialog, "dateEdit")->setText(QStringLiteral("3/07/05"));
        Field<QCheckBox>(dialog, "availableCheck")->setChecked(false);
        Field<QCheckBox>(dialog, "monitoringCheck")->setChecked(true);
        ClickOk(dialog);
    });
    Trigger(m_eval, "actionEdit");

    // The old name is gone, and the row count of 4 below shows the row was renamed, not added.
    QCOMPARE(RowOf(m_eval, "plain.com"), -1);
    const std::string url = "oneil.com";
    QCOMPARE(CellOf(m_eval, url, kNotes), QStringLiteral("it's 'mine'"));
    // Expiry cells are shown as dd-MMM-yyyy.
    QCOMPARE(CellOf(m_eval, url, kExpiryDate), QStringLiteral("07-Mar-2005"));
    QCOMPARE(CellOf(m_eval, url, kRegAvailable), QStringLiteral("No"));
    // Column 14 follows the monitoring box.
    QCOMPARE(CellOf(m_eval, url, 14), QStringLiteral("Yes"));
    QCOMPARE(CellOf(m_eval, url, 1), QStringLiteral("3"));  // the counts stay
    QCOMPARE(m_doc->DomainDB()->CountRows("Temp"), 4);

    // Cancel changes nothing.
    SelectRows(m_eval, {url});
    // The URL is changed and then cancelled, so nothing is stored.
    AnswerNextDialog<RecordDialog>([](RecordDialog* dialog) {
        Field<QLineEdit>(dialog, "urlEdit")->setText(QStringLiteral("other.com"));
        Field<QPushButton>(dialog, "cancelButton")->click();
    });
    Trigger(m_eval, "actionEdit");
    QVERIFY(RowOf(m_eval, url) >= 0);
    QCOMPARE(RowOf(m_eval, "other.com"), -1);
}

// Each history row holds one measurement. A -1 or NULL leaves no point on a chart, and the archive
// bars come from the newer row only.
void TestDomainGrid::editOfAMonitoredRowChartsItsHistory() {
    // Two measurements of kept.org: links, ranks and the archive's years; the later one lost a
    // Tranco rank and was measured on one engine fewer.
    QCOMPARE(m_doc->DomainDB()->ExecuteSQL(
                 "INSERT INTO History (URL, Taken, MSN, Google, Total, CCRank, Tranco, "
                 "ArchiveYears) VALUES ('kept.org', '2026-10-01T06:00:00Z', 10, 30, 40, 5000, "
                 "700, '2001:3,2002:40'), ('kept.org', '2026-11-01T06:00:00Z', 12, -1, 12, 4200, "
                 "NULL, '2001:3,2002:40,2026:2')"),
             0);
    SelectRows(m_monitor, {"kept.org"});
    bool shown = false;
    // Set inside the lambda, so the test fails if the dialog never opened.
    AnswerNextDialog<RecordDialog>([&shown](RecordDialog* dialog) {
        HistoryCharts* charts = dialog->History();
        QVERIFY(charts != nullptr);
        QVERIFY(charts->isVisibleTo(dialog));
        // Returns the y values of the line with that name in the named chart, or {-1} when the
        // chart has no such line.
        const auto points = [charts](const char* chart, const char* name) {
            for (QAbstractSeries* series : charts->Chart(QString::fromLatin1(chart))->series()) {
                if (series->name() == QString::fromLatin1(name)) {
                    QList<qreal> values;
                    for (const QPointF& point : static_cast<QLineSeries*>(series)->points()) {
                        values << point.y();
                    }
                    return values;
                }
            }
            return QList<qreal>{-1};
        };
        QCOMPARE(points("links", "Total"), (QList<qreal>{40, 12}));
        // The second row's -1 is skipped, leaving the one measured point.
        QCOMPARE(points("links", "Google"), (QList<qreal>{30}));  // not measured the second time
        // An engine never measured gets no line at all.
        QCOMPARE(points("links", "AOL"), (QList<qreal>{-1}));     // never measured: no line
        QCOMPARE(points("ranks", "CCRank"), (QList<qreal>{5000, 4200}));
        // A NULL rank leaves no point.
        QCOMPARE(points("ranks", "Tranco"), (QList<qreal>{700}));
        const QList<QAbstractSeries*> bars = charts->Chart(QStringLiteral("archive"))->series();
        QCOMPARE(bars.size(), 1);
        const QBarSet* years = static_cast<QBarSeries*>(bars[0])->barSets().at(0);
        QCOMPARE(years->count(), 3);  // from the newer row
        // The bars hold the numbers after each colon in the year list.
        QCOMPARE(years->at(1), 40.0);
        QCOMPARE(years->at(2), 2.0);
        shown = true;
        Field<QPushButton>(dialog, "cancelButton")->click();
    });
    Trigger(m_monitor, "actionEdit");
    QVERIFY(shown);

    // A row of Domain Evaluation has no history: no charts.
    SelectRows(m_eval, {"plain.com"});
    AnswerNextDialog<RecordDialog>([](RecordDialog* dialog) {
        // The dialog for an evaluation row has no chart widget at all.
        QVERIFY(dialog->History() == nullptr);
        Field<QPushButton>(dialog, "cancelButton")->click();
    });
    Trigger(m_eval, "actionEdit");
}

// Rows combine typed text and a calendar pick. A text under the threshold falls back to the
// calendar or the stored date, typed text beats a pick, and with neither the stored value is kept.
void TestDomainGrid::editTakesTheDateFromTypingOrTheCalendar_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("picked");  // invalid: the calendar is left alone
    QTest::addColumn<QString>("shown");

    // Six characters fall under the Edit threshold, so the stored expiry stays.
    QTest::newRow("six characters are ignored") << "plain.com"
                                                << "3/7/05" << QDate() << "07-Mar-2004";
    QTest::newRow("seven characters are read") << "plain.com"
                                               << "3/07/05" << QDate() << "07-Mar-2005";
    // This row has no stored expiry, so the only date is the typed one.
    QTest::newRow("ISO date") << "second.net"
                              << "2011-12-13" << QDate() << "13-Dec-2011";
    QTest::newRow("picked in the calendar") << "second.net"
                                            << "" << QDate(2006, 1, 2) << "02-Jan-2006";
    // Typed text that is read takes precedence over the calendar pick.
    QTest::newRow("typed text wins over the calendar")
        << "second.net"
        << "01/02/2007" << QDate(2006, 1, 2) << "02-Jan-2007";
    // " " is how an empty expiry is shown.
    QTest::newRow("the keep box keeps no date") << "second.net"
                                                << "" << QDate() << " ";
    QTest::newRow("the keep box keeps the stored date") << "plain.com"
                                                        << "" << QDate() << "07-Mar-2004";
    // The calendar already shows today in some dialogs; a click on it still sets the date, so the
    // click counts, not a change of date.
    QTest::newRow("today picked is a date")
        << "plain.com"
        << "" << QDate::currentDate()
        << QLocale::c().toString(QDate::currentDate(), QStringLiteral("dd-MMM-yyyy"));
}

// The date is typed first and the day picked second; the result should not depend on that order.
void TestDomainGrid::editTakesTheDateFromTypingOrTheCalendar() {
    QFETCH(QString, url);
    QFETCH(QString, typed);
    QFETCH(QDate, picked);
    QFETCH(QString, shown);

    SelectRows(m_eval, {url.toStdString()});
    AnswerNextDialog<RecordDialog>([&](RecordDialog* dialog) {
        Field<QLineEdit>(dialog, "dateEdit")->setText(typed);
        if (picked.isValid()) {
            PickDay(dialog, picked);
        }
        ClickOk(dialog);
    });
    Trigger(m_eval, "actionEdit");
    QCOMPARE(CellOf(m_eval, url.toStdString(), kExpiryDate), shown);
    // None of the rows raises a box.
    QCOMPARE(MessageBox::ShownCount(), m_boxesBefore);
}

// A text long enough to be read that is no date keeps the dialog open with focus on the date
// field; correcting it in the same dialog is then accepted.
void TestDomainGrid::editRefusesATypedTextThatIsNoDate() {
    SelectRows(m_eval, {"plain.com"});
    bool stayedOpen = false;
    AnswerNextDialog<RecordDialog>([&](RecordDialog* dialog) {
        auto* date = Field<QLineEdit>(dialog, "dateEdit");
        date->setText(QStringLiteral("next week"));
        ClickOk(dialog);
        QCOMPARE(
            MessageBox::LastText(),
            QStringLiteral("Please enter the expiry date as MM/DD/YY, MM/DD/YYYY or YYYY-MM-DD."));
        QCOMPARE(dialog->focusWidget(), date);
        // Recorded before the correction, while the dialog is still open after the refusal.
        stayedOpen = dialog->isVisible();

        // Corrected, the same dialog is accepted.
        date->setText(QStringLiteral("12/24/2009"));
        ClickOk(dialog);
    });
    Trigger(m_eval, "actionEdit");
    QVERIFY(stayedOpen);
    // One box for the single refusal.
    QCOMPARE(MessageBox::ShownCount(), m_boxesBefore + 1);
    QCOMPARE(CellOf(m_eval, "plain.com", kExpiryDate), QStringLiteral("24-Dec-2009"));
}

// New reads a typed date only from 8 characters, one more than Edit needs.
void TestDomainGrid::newAddsARow_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("picked");
    QTest::addColumn<QString>("shown");

    QTest::newRow("no date") << "" << QDate() << " ";
    // Seven characters are read in Edit but ignored in New, so no expiry is stored.
    QTest::newRow("seven characters are ignored") << "3/07/05" << QDate() << " ";
    QTest::newRow("eight characters are read") << "03/07/05" << QDate() << "07-Mar-2005";
    QTest::newRow("picked in the calendar") << "" << QDate(2012, 8, 9) << "09-Aug-2012";
}

// The New dialog starts empty, with availability unset, the keep-date box on and today in the
// calendar; OK adds one unmeasured row.
void TestDomainGrid::newAddsARow() {
    QFETCH(QString, typed);
    QFETCH(QDate, picked);
    QFETCH(QString, shown);

    AnswerNextDialog<RecordDialog>([&](RecordDialog* dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Add new URL"));
        QVERIFY(dialog->Url().isEmpty());
        QVERIFY(dialog->Notes().isEmpty());
        // Availability is three-state: nullopt means not checked yet.
        QVERIFY(!dialog->Available().has_value() && !dialog->Monitoring());
        QVERIFY(dialog->KeepDate());
        QCOMPARE(dialog->CalendarDate(), QDate::currentDate());
        // The scheme is stripped, so the row is stored as the bare domain.
        Field<QLineEdit>(dialog, "urlEdit")->setText(QStringLiteral("http://bobs.com"));
        Field<QPlainTextEdit>(dialog, "notesEdit")->setPlainText(QStringLiteral("o'clock"));
        Field<QLineEdit>(dialog, "dateEdit")->setText(typed);
        if (picked.isValid()) {
            PickDay(dialog, picked);
        }
        Field<QCheckBox>(dialog, "availableCheck")->setChecked(true);
        ClickOk(dialog);
    });
    Trigger(m_eval, "actionNew");

    const std::string url = "bobs.com";
    QCOMPARE(m_eval->Model()->rowCount(), 5);
    QCOMPARE(CellOf(m_eval, url, kExpiryDate), shown);
    QCOMPARE(CellOf(m_eval, url, kNotes), QStringLiteral("o'clock"));
    QCOMPARE(CellOf(m_eval, url, kRegAvailable), QStringLiteral("Yes"));
    // Monitoring was left unchecked, so the new row shows No.
    QCOMPARE(CellOf(m_eval, url, 14), QStringLiteral("No"));
    // A new row is unmeasured, so its total shows "?".
    QCOMPARE(CellOf(m_eval, url, kTotal), QStringLiteral("?"));
    // New adds to the evaluation table only.
    QCOMPARE(m_doc->DomainDB()->CountRows("Main"), 1);
}

// Fields the user did not change keep their stored values, including the three-state "not checked"
// availability and the empty expiry.
void TestDomainGrid::editKeepsWhatTheUserDidNotTouch() {
    // www.third.org is not checked for registration yet ("?"): editing its note leaves it so.
    QCOMPARE(CellOf(m_eval, "www.third.org", kRegAvailable), QStringLiteral("?"));
    SelectRows(m_eval, {"www.third.org"});
    AnswerNextDialog<RecordDialog>([](RecordDialog* dialog) {
        // The unchecked state is passed into the dialog as nullopt.
        QVERIFY(!dialog->Available().has_value());
        Field<QPlainTextEdit>(dialog, "notesEdit")->setPlainText(QStringLiteral("call back"));
        ClickOk(dialog);
    });
    Trigger(m_eval, "actionEdit");
    QCOMPARE(CellOf(m_eval, "www.third.org", kNotes), QStringLiteral("call back"));
    QCOMPARE(CellOf(m_eval, "www.third.org", kRegAvailable), QStringLiteral("?"));
    QCOMPARE(CellOf(m_eval, "www.third.org", kExpiryDate), QStringLiteral(" "));
}

// Each of these is refused as a domain: empty, spaces and punctuation, a single label, and an
// underscore.
void TestDomainGrid::recordDialogTakesDomainNamesOnly() {
    for (const QString& url : {QString(), QStringLiteral("not a domain at all!!"),
                               QStringLiteral("localhost"), QStringLiteral("bad_name.com")}) {
        bool refused = false;
        AnswerNextDialog<RecordDialog>([&](RecordDialog* dialog) {
            Field<QLineEdit>(dialog, "urlEdit")->setText(url);
            ClickOk(dialog);
            // Taken before Cancel, while the dialog is still open after the refusal.
            refused = dialog->isVisible() &&
                      MessageBox::LastText().startsWith(QStringLiteral("Please enter a domain"));
            Field<QPushButton>(dialog, "cancelButton")->click();
        });
        Trigger(m_eval, "actionNew");
        QVERIFY2(refused, qPrintable(url));
    }
    // No refused name added a row.
    QCOMPARE(m_doc->DomainDB()->CountRows("Temp"), 4);
}

// A domain already in either table is refused with the same message, and a scheme does not hide a
// duplicate.
void TestDomainGrid::newRefusesADomainOfEitherTable() {
    for (const QString& url : {QStringLiteral("kept.org"), QStringLiteral("http://second.net")}) {
        const int boxes = MessageBox::ShownCount();
        AnswerNextDialog<RecordDialog>([&](RecordDialog* dialog) {
            Field<QLineEdit>(dialog, "urlEdit")->setText(url);
            ClickOk(dialog);
        });
        Trigger(m_eval, "actionNew");
        // Exactly one box for each attempt.
        QCOMPARE(MessageBox::ShownCount(), boxes + 1);
        QCOMPARE(MessageBox::LastText(), kAlreadyThere);
    }
    QCOMPARE(m_doc->DomainDB()->CountRows("Temp"), 4);
    QCOMPARE(m_doc->DomainDB()->CountRows("Main"), 1);
}

// Return Up moves the monitored row into the evaluation table. The move reaches both grids through
// a reload, hence QTRY.
void TestDomainGrid::returnUpMovesRowsBackToEvaluation() {
    SelectRows(m_monitor, {"kept.org"});
    Trigger(m_monitor, "actionReturnUp");
    QTRY_COMPARE(m_monitor->Model()->rowCount(), 0);
    QTRY_VERIFY(RowOf(m_eval, "kept.org") >= 0);
    // The moved row keeps its monitoring flag.
    QCOMPARE(CellOf(m_eval, "kept.org", 14), QStringLiteral("Yes"));
    // One row left the monitoring table and one joined the evaluation table.
    QCOMPARE(m_doc->DomainDB()->CountRows("Temp"), 5);
    QCOMPARE(m_doc->DomainDB()->CountRows("Main"), 0);
}

void TestDomainGrid::pagesOpenAndNamesGoToTheClipboard_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QStringList>("clipboard");

    QTest::newRow("open") << "www.third.org"
                          << "actionOpen"
                          << "http://www.third.org" << QStringList();
    // The shop page carries the extension, and the clipboard gets the name without it.
    QTest::newRow("shop .net") << "second.net"
                               << "actionGoDaddy"
                               << "https://shop.test/gdshop/default.asp?e=net"
                               << QStringList({"second"});
    QTest::newRow("shop www .org")
        << "www.third.org"
        << "actionGoDaddy"
        << "https://shop.test/gdshop/default.asp?e=org" << QStringList({"third"});
    QTest::newRow("shop .co.uk") << "www.shop.co.uk"
                                 << "actionGoDaddy"
                                 << "https://shop.test/gdshop/default.asp?e=com"
                                 << QStringList({"shop.co.uk"});
    // The WHOIS page is the same for every domain; only the copied name differs.
    QTest::newRow("whois .com") << "plain.com"
                                << "actionGoWhois"
                                << "https://whois.test/cgi-bin/whois/whois"
                                << QStringList({"plain"});
    QTest::newRow("whois .co.uk") << "www.shop.co.uk"
                                  << "actionGoWhois"
                                  << "https://whois.test/cgi-bin/whois/whois"
                                  << QStringList({"shop.co.uk"});
}

void TestDomainGrid::pagesOpenAndNamesGoToTheClipboard() {
    QFETCH(QString, url);
    QFETCH(QString, action);
    QFETCH(QString, opened);
    QFETCH(QStringList, clipboard);

    // The first selected row from the top is the one used (www.shop.co.uk is the last row).
    SelectRows(m_eval, {"www.shop.co.uk", url.toStdString()});
    Trigger(m_eval, action.toLatin1().constData());
    QCOMPARE(m_opened, Strings({opened.toStdString()}));
    QCOMPARE(m_clipboard, clipboard);
}

// The column the menu opens over decides which engines' link pages open. The URL column opens each
// engine with a measured count, an engine column opens its own engine whether measured or not, and
// columns 8–15 open nothing.
void TestDomainGrid::viewSearchResultsGoesByTheColumn_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("opened");

    // www.third.org has Google 7 and DMOZ 1, every other engine unmeasured.
    QTest::newRow("URL: every measured engine")
        << 0
        << QStringList(
               {"http://links.test/Google?q=www.third.org", "http://links.test/DMOZ?q=third.org"});
    QTest::newRow("MSN, not measured")
        << 1 << QStringList({"http://links.test/MSN?q=www.third.org"});
    QTest::newRow("Google") << 2 << QStringList({"http://links.test/Google?q=www.third.org"});
    QTest::newRow("Alexa") << 7 << QStringList({"http://links.test/Alexa?q=www.third.org"});
    // Total and every column after it belong to no engine, so nothing opens.
    for (int column = 8; column < 16; ++column) {
        QTest::addRow("column %d: nothing", column) << column << QStringList();
    }
}

void TestDomainGrid::viewSearchResultsGoesByTheColumn() {
    QFETCH(int, column);
    QFETCH(QStringList, opened);
    // The opener only records, so these addresses are never fetched.
    SetLinkQueries("http://links.test/");
    SelectRows(m_eval, {"www.third.org"});
    Trigger(m_eval, "actionViewSearchResults", column);
    QStringList urls;
    for (const std::string& url : m_opened) {
        urls << QString::fromStdString(url);
    }
    QCOMPARE(urls, opened);
}

// Only http and https pages are opened. Any other scheme in an engine's link query is refused with
// a message and nothing is opened.
void TestDomainGrid::onlyWebPagesGoToTheBrowser() {
    // An engine row of a received database may name any scheme; the desktop would open it.
    for (const std::string base : {"file:///etc/", "smb://host/share/", "javascript:alert(1)//"}) {
        m_opened.clear();
        SetLinkQueries(base);
        SelectRows(m_eval, {"www.third.org"});
        const int boxes = MessageBox::ShownCount();
        Trigger(m_eval, "actionViewSearchResults", 2);
        QVERIFY2(m_opened.empty(), base.c_str());
        // One box for each refused scheme.
        QCOMPARE(MessageBox::ShownCount(), boxes + 1);
        QVERIFY(MessageBox::LastText().contains(QStringLiteral("Only http and https")));
    }
    // The scheme check ignores case, so upper-case HTTPS is opened.
    SetLinkQueries("HTTPS://links.test/");
    // The row selected in the last loop pass is still selected.
    Trigger(m_eval, "actionViewSearchResults", 2);
    QCOMPARE(m_opened, Strings({"HTTPS://links.test/Google?q=www.third.org"}));
}

// A real right click must build the menu for the column under the mouse, here column 2, so that
// View Search Results opens that column's engine.
void TestDomainGrid::rightClickSearchesTheColumnUnderTheMouse() {
    SetLinkQueries("http://links.test/");
    const QModelIndex cell = m_eval->Model()->index(RowOf(m_eval, "www.third.org"), 2);
    m_eval->selectRow(cell.row());
    m_eval->scrollTo(cell);
    const QPoint at = m_eval->visualRect(cell).center();

    bool menuShown = false;
    // A zero timer fires inside the menu's own event loop, so it finds the open popup, closes it
    // and triggers the search as a user would.
    QTimer::singleShot(0, m_eval, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            return;
        }
        menuShown = true;
        auto* search = menu->findChild<QAction*>(QStringLiteral("actionViewSearchResults"));
        menu->close();
        if (search != nullptr) {
            search->trigger();
        }
    });
    // Mouse-reason context menu event at the cell's centre, with the matching global position.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, m_eval->viewport()->mapToGlobal(at));
    QApplication::sendEvent(m_eval->viewport(), &event);

    // Fails if the grid showed no popup menu.
    QVERIFY(menuShown);
    QCOMPARE(m_opened, Strings({"http://links.test/Google?q=www.third.org"}));
}

// Moving a column in either grid stores the new order in g_Settings.nColumnOrder, indexed by
// display position and holding the logical column, and the other grid follows.
void TestDomainGrid::headerDragMovesTheColumnInBothGrids() {
    // The user drags Total (column 8) to the second place of the evaluation grid.
    QHeaderView* evalHeader = m_eval->horizontalHeader();
    // Moves logical column 8 to display position 1.
    evalHeader->moveSection(evalHeader->visualIndex(kTotal), 1);
    const std::array<std::int32_t, 16> totalSecond = {0, 8, 1,  2,  3,  4,  5,  6,
                                                      7, 9, 10, 11, 12, 13, 14, 15};
    QCOMPARE(g_Settings.nColumnOrder, totalSecond);
    // QTRY, because the monitoring grid takes up the order on its own schedule.
    QTRY_COMPARE(m_monitor->horizontalHeader()->logicalIndex(1), kTotal);
    for (DomainGrid* grid : {m_eval, m_monitor}) {
        for (int position = 0; position < 16; ++position) {
            QCOMPARE(grid->horizontalHeader()->logicalIndex(position), totalSecond[position]);
        }
    }

    // Then Notes (15) to the front in the monitoring grid, and URL back towards the end.
    QHeaderView* monitorHeader = m_monitor->horizontalHeader();
    // Notes to the front gives {15, 0, 8, 1, …, 7, 9, …, 14}. Moving URL from position 1 to 14
    // then gives {15, 8, 1, …, 7, 9, …, 13, 0, 14}.
    monitorHeader->moveSection(monitorHeader->visualIndex(kNotes), 0);
    monitorHeader->moveSection(monitorHeader->visualIndex(0), 14);
    const std::array<std::int32_t, 16> moved = {15, 8, 1,  2,  3,  4,  5, 6,
                                                7,  9, 10, 11, 12, 13, 0, 14};
    QCOMPARE(g_Settings.nColumnOrder, moved);
    // The evaluation grid picks up the order set in the monitoring grid.
    QTRY_COMPARE(evalHeader->logicalIndex(0), kNotes);
    for (DomainGrid* grid : {m_eval, m_monitor}) {
        for (int position = 0; position < 16; ++position) {
            QCOMPARE(grid->horizontalHeader()->logicalIndex(position), moved[position]);
        }
    }
    // The rows and their cells are unchanged: only the display order moved.
    QCOMPARE(CellOf(m_eval, "plain.com", kTotal), QStringLiteral("5"));
}

// Every column must be wider than its caption and than each of its cells. A width the user sets on
// one table's grid is used by later grids of that table only.
void TestDomainGrid::columnsFitTheirTextsAndKeepTheUsersWidths() {
    QHeaderView* header = m_eval->horizontalHeader();
    const QFontMetrics cells = m_eval->fontMetrics();
    const QFontMetrics captions = header->fontMetrics();
    // Every column, the chosen ones too: a hidden column has no width to measure.
    for (int column = 0; column < m_eval->Model()->columnCount(); ++column) {
        // Extra columns are hidden by default, and a hidden section has no width to compare.
        m_eval->SetColumnShown(column, true);
    }
    for (int column = 0; column < m_eval->Model()->columnCount(); ++column) {
        const QString caption = m_eval->Model()->headerData(column, Qt::Horizontal).toString();
        // Captions are measured with the header's font and cells with the grid's, because the two
        // fonts can differ.
        QVERIFY2(header->sectionSize(column) > captions.horizontalAdvance(caption),
                 qPrintable(caption));
        for (int row = 0; row < m_eval->Model()->rowCount(); ++row) {
            QVERIFY2(
                header->sectionSize(column) > cells.horizontalAdvance(Cell(m_eval, row, column)),
                qPrintable(Cell(m_eval, row, column)));
        }
    }

    // A width the user gives a column is the next grid's of the same table.
    const int defaultWidth = m_monitor->horizontalHeader()->sectionSize(kNotes);
    // The width is changed in the evaluation grid; the default was read from the monitoring grid,
    // which is untouched.
    header->resizeSection(kNotes, defaultWidth + 77);
    DomainGrid again("Temp");
    // A new grid of the same table opens at the user's width.
    QCOMPARE(again.horizontalHeader()->sectionSize(kNotes), defaultWidth + 77);
    DomainGrid other("Main");
    // The other table keeps its default width.
    QCOMPARE(other.horizontalHeader()->sectionSize(kNotes), defaultWidth);
}

// Columns beyond the first 16 are extras. They start hidden, are shown per table from a checkable
// menu, are coloured by registry status, sort like any column, and are remembered for later grids
// of that table.
void TestDomainGrid::columnChooserShowsColouredFactsThatSortAndAreRemembered() {
    CDomainDatabase* db = m_doc->DomainDB();
    QCOMPARE(db->ExecuteSQL("INSERT INTO [DomainFacts] (URL, Status, Expires) VALUES "
                            "('plain.com', 'available', NULL), "
                            "('second.net', 'registered', '2027-05-01'), "
                            "('www.third.org', 'pending delete', NULL), "
                            "('www.shop.co.uk', 'redemption', NULL)"),
             0);
    // Looked up by name because extra columns have no fixed constants here.
    const int status = ColumnIndex("Status");
    const int expires = ColumnIndex("Expires");
    // The 16 as they always were; the others wait to be chosen.
    for (int column = 0; column < m_eval->Model()->columnCount(); ++column) {
        // Only the first 16 are shown at first.
        QCOMPARE(m_eval->isColumnHidden(column), column >= 16);
    }
    QVERIFY(m_eval->ShownExtraColumns().empty());

    {
        std::unique_ptr<QMenu> menu(m_eval->CreateColumnMenu());
        // The chooser menu has one action for each extra column and none for the first 16.
        QCOMPARE(menu->actions().size(), m_eval->Model()->columnCount() - 16);
        auto* choice = menu->findChild<QAction*>(QStringLiteral("columnStatus"));
        QVERIFY(choice != nullptr && choice->isCheckable() && !choice->isChecked());
        choice->trigger();
        menu->findChild<QAction*>(QStringLiteral("columnExpires"))->trigger();
    }
    // The chosen columns are checked after a reload of both grids.
    ReloadBoth();
    QVERIFY(!m_eval->isColumnHidden(status));
    QVERIFY(m_eval->horizontalHeader()->sectionSize(status) > 0);
    // The choice applies only to the evaluation table, so the monitoring grid keeps the column
    // hidden.
    QVERIFY(m_monitor->isColumnHidden(status));
    // Listed in the order the columns were chosen.
    QCOMPARE(m_eval->ShownExtraColumns(),
             (std::vector<const ColumnInfo*>{FindColumn("Status"), FindColumn("Expires")}));
    // Extra date columns are also shown as dd-MMM-yyyy.
    QCOMPARE(CellOf(m_eval, "second.net", expires), QStringLiteral("01-May-2027"));

    // Coloured by where the name stands.
    const auto colour = [this, status](const std::string& url) {
        const QModelIndex index = m_eval->Model()->index(RowOf(m_eval, url), status);
        return m_eval->Model()->data(index, Qt::ForegroundRole).value<QBrush>().color();
    };
    // Available is green and registered is grey.
    QCOMPARE(colour("plain.com"), QColor(0, 150, 0));
    QCOMPARE(colour("second.net"), QColor(128, 128, 128));
    // The two late statuses share one colour that is neither black nor the available green.
    QCOMPARE(colour("www.third.org"), colour("www.shop.co.uk"));
    QVERIFY(colour("www.third.org") != QColor(0, 0, 0) &&
            colour("www.third.org") != colour("plain.com"));

    ClickHeader(m_eval, status);
    QCOMPARE(m_eval->Sort(), std::string("Status ASC"));
    // The status texts sort alphabetically: available, pending delete, redemption, registered.
    QCOMPARE(Urls(m_eval), Strings({"plain.com", "www.third.org", "www.shop.co.uk", "second.net"}));

    // Remembered for the next grid of the same table; hidden again when unchecked.
    DomainGrid again("Temp");
    // The choice is remembered for a new grid of the same table.
    QVERIFY(!again.isColumnHidden(status));
    m_eval->SetColumnShown(status, false);
    DomainGrid later("Temp");
    // Unchecking one extra hides it in later grids and leaves the other extra shown.
    QVERIFY(later.isColumnHidden(status));
    QVERIFY(!later.isColumnHidden(expires));
    // The 16 cannot be hidden.
    m_eval->SetColumnShown(kNotes, false);
    // The first 16 columns cannot be hidden.
    QVERIFY(!m_eval->isColumnHidden(kNotes));
}

// A domain with a row in DomainFacts shows a registry box in the Edit dialog, and a domain without
// one does not.
void TestDomainGrid::editShowsTheRegistryLifecycleOfACheckedDomain() {
    // The empty creation date is what the dialog reports as "not known".
    QCOMPARE(m_doc->DomainDB()->ExecuteSQL(
                 "INSERT INTO [DomainFacts] (URL, Status, Expires, Created, Registrar, Checked) "
                 "VALUES ('second.net', 'redemption', '2026-11-02', '', 'Example Registrar, Inc.', "
                 "'2026-12-13T05:00:00Z')"),
             0);
    const auto registry = [](RecordDialog* dialog, const char* name) {
        return Field<QLabel>(dialog, name)->text();
    };
    SelectRows(m_eval, {"second.net"});
    AnswerNextDialog<RecordDialog>([&registry](RecordDialog* dialog) {
        // Shown because the domain has a facts row.
        QVERIFY(dialog->RegistryBox()->isVisible());
        QCOMPARE(registry(dialog, "registryStatus"), QStringLiteral("redemption"));
        QCOMPARE(registry(dialog, "registryExpires"), QStringLiteral("02-Nov-2026"));
        // A date the registry did not give says so.
        QCOMPARE(registry(dialog, "registryCreated"), QStringLiteral("not known"));
        QCOMPARE(registry(dialog, "registryRegistrar"), QStringLiteral("Example Registrar, Inc."));
        // The check time is shown as stored.
        QCOMPARE(registry(dialog, "registryChecked"), QStringLiteral("2026-12-13T05:00:00Z"));
        Field<QPushButton>(dialog, "cancelButton")->click();
    });
    Trigger(m_eval, "actionEdit");

    // A domain never checked shows no registry box.
    SelectRows(m_eval, {"plain.com"});
    AnswerNextDialog<RecordDialog>([](RecordDialog* dialog) {
        // The first seeded row has no facts row, so its dialog hides the box.
        QVERIFY(!dialog->RegistryBox()->isVisible());
        Field<QPushButton>(dialog, "cancelButton")->click();
    });
    Trigger(m_eval, "actionEdit");
}

// QTEST_MAIN creates the application and runs every private slot, each between init() and
// cleanup().
QTEST_MAIN(TestDomainGrid)
#include "TestDomainGrid.moc"
