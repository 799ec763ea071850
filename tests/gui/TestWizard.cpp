// The wizard window offscreen: its tabs, hiding and showing it again with the pages' values
// kept, the Find Domains page's defaults, checks and requests, and the Managing Domains
// page's commands on the two grids.

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

#include <chrono>
#include <memory>
#include <mutex>

#include "FakeServer.h"
#include "SilentListener.h"
#include "WindowFixture.h"
#include "ui/DomainGrid.h"
#include "ui/DomainTableModel.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/PageManage.h"
#include "ui/PageSearch.h"
#include "ui/WizardWindow.h"

namespace {

// This bound serves every poll in these tests and also StopAndWait in cleanup.
constexpr int kWaitMs = 5000;

// The tab captions in tab order, for comparing all four at once.
QStringList TabTexts(const QTabWidget* tabs) {
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i) {
        texts.append(tabs->tabText(i));
    }
    return texts;
}

// Column 0 of each row read through data(), so the list holds the domains in the order the grid
// shows them.
QStringList GridDomains(const DomainGrid* grid) {
    QStringList domains;
    const DomainTableModel* model = grid->Model();
    for (int row = 0; row < model->rowCount(); ++row) {
        domains.append(model->data(model->index(row, 0)).toString());
    }
    return domains;
}

// Adds the row showing `domain` to the grid's selection.
void SelectDomain(DomainGrid* grid, const QString& domain) {
    // indexOf gives -1 for a domain the grid does not show, and QVERIFY2 then reports it by name.
    // A failing QVERIFY2 returns from this helper only, not from the calling test slot.
    const int row = static_cast<int>(GridDomains(grid).indexOf(domain));
    QVERIFY2(row >= 0, qPrintable(domain));
    // Select with Rows adds the whole row to the current selection, so successive calls build up a
    // multi-row selection.
    grid->selectionModel()->select(grid->model()->index(row, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

}  // namespace

// Each slot gets a fresh fixture and a window whose wizard is shown before the test runs. Children
// are looked up by object name in the Find Domains and Managing Domains pages only.
class TestWizard : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void windowHasTheFourTabsAndHidesOnClose();
    void findDomainsDefaults();
    void valuesFailingTheirChecksAreReported_data();
    void valuesFailingTheirChecksAreReported();
    void keywordOrAddressIsRequired();
    void keywordSearchNamesTheCheckedEnginesInOrder();
    void addressCrawlStartsABatch();
    void downloadSendsTheFormValues();
    void browseImportsTheChosenFile();
    void googleBoxOnlyToggles();
    void managingButtonsActOnTheGrids();
    void archiveMenuChecksTheChosenRowsOfEitherGrid();

  private:
    // The search page is tried first, then the manage page. A miss logs a warning with the name
    // and returns null.
    template <typename T>
    T* Child(const char* name) const {
        // Only in the pages under test: the other pages may use the same names.
        const QString childName = QString::fromLatin1(name);
        T* child = m_pWizard->findChild<PageSearch*>()->findChild<T*>(childName);
        if (child == nullptr) {
            child = m_pWizard->findChild<PageManage*>()->findChild<T*>(childName);
        }
        if (child == nullptr) {
            qWarning("no child %s", name);
        }
        return child;
    }
    // Click goes through Child, so the button must exist in one of the two pages.
    void Click(const char* button) const { Child<QPushButton>(button)->click(); }
    void Type(const char* edit, const QString& text) const {
        Child<QLineEdit>(edit)->setText(text);
    }
    // Opens the fixture's database and waits until the window's grids show it.
    bool OpenDatabase();
    // This assumes the wizard has a PageSearch child, which init makes sure of by showing the
    // wizard.
    PageSearch* Search() const { return m_pWizard->findChild<PageSearch*>(); }

    std::unique_ptr<WindowFixture> m_fixture;
    // A frame with the real wizard (the fixture's own has a stand-in).
    std::unique_ptr<MainWindow> m_window;
    // The wizard is not owned here; it is found as a child of m_window and destroyed with it in
    // cleanup.
    WizardWindow* m_pWizard = nullptr;
};

void TestWizard::init() {
    m_fixture = std::make_unique<WindowFixture>();
    QVERIFY(m_fixture->Ok());
    MessageBox::SetTestAnswer(QMessageBox::Ok);
    // This window uses the fixture's document and front end, so it receives the same grid updates
    // as the fixture's own window.
    m_window = std::make_unique<MainWindow>(m_fixture->Doc(), m_fixture->FrontEnd());
    // ShowWizard makes the wizard a child of the window, which findChild then finds.
    m_window->ShowWizard();
    m_pWizard = m_window->findChild<WizardWindow*>();
    QVERIFY(m_pWizard != nullptr);
}

void TestWizard::cleanup() {
    // Any batch a test started is stopped, waiting up to kWaitMs, before the window and the
    // fixture are destroyed.
    m_fixture->Doc().StopAndWait(std::chrono::milliseconds(kWaitMs));
    FileDialog::ClearTestAnswer();
    MessageBox::SetTestAnswer(QMessageBox::NoButton);
    m_window.reset();
    m_fixture.reset();
}

bool TestWizard::OpenDatabase() {
    m_fixture->Doc().OnNewDocument();
    // The grids of this window are reloaded explicitly. The result is true only if they show the
    // seeded 2 and 1 rows within kWaitMs.
    m_window->ReloadGrids();
    return QTest::qWaitFor(
        [this] {
            return m_window->EvaluationGrid()->Model()->rowCount() == 2 &&
                   m_window->MonitoringGrid()->Model()->rowCount() == 1;
        },
        kWaitMs);
}

void TestWizard::windowHasTheFourTabsAndHidesOnClose() {
    QCOMPARE(m_pWizard->windowTitle(), QStringLiteral("Control"));
    QVERIFY(m_pWizard->windowFlags().testFlag(Qt::Tool));
    QVERIFY(m_pWizard->isVisible());
    QTabWidget* tabs = m_pWizard->Tabs();
    QCOMPARE(TabTexts(tabs), QStringList({"1. Find Domains", "2. Filter Domain List",
                                          "3. Link Popularity", "4. Managing Domains"}));
    QCOMPARE(tabs->currentIndex(), 0);

    // Any page may be opened at any time; the window fits the sheet whichever is shown, or is
    // as wide as the screen allows when the sheet is wider (the sheet then scrolls).
    tabs->setCurrentIndex(3);
    QCOMPARE(tabs->currentIndex(), 3);
    // The room is the screen's available width minus what the frame adds. A 1920-pixel screen and
    // 16 pixels of frame leave 1904.
    const int room = m_pWizard->screen()->availableGeometry().width() -
                     (m_pWizard->frameGeometry().width() - m_pWizard->width());
    // The wizard must be at least as wide as the tabs want, unless the screen is narrower, in
    // which case it must fill the room.
    QVERIFY(m_pWizard->width() >= std::min(tabs->sizeHint().width(), room));
    tabs->setCurrentIndex(0);

    // A value is set on the first page and then the last tab is shown, so the reopened window can
    // be checked for both.
    Type("keyword", QStringLiteral("expired shops"));
    Child<QCheckBox>("engineGoogle")->setChecked(true);
    tabs->setCurrentIndex(3);

    // The close is accepted (a refused close would also block quitting), and only hides.
    QVERIFY(m_pWizard->close());
    // The wizard is hidden, not destroyed, and the window reports it as not visible.
    QVERIFY(!m_pWizard->isVisible());
    QVERIFY(!m_window->IsWizardVisible());

    m_window->findChild<QAction*>(QStringLiteral("actionWizard"))->trigger();
    // Reopening reuses the same wizard, so there is still exactly one, with its tab and fields as
    // they were.
    QCOMPARE(m_window->findChildren<WizardWindow*>().size(), 1);
    QVERIFY(m_pWizard->isVisible());
    QCOMPARE(tabs->currentIndex(), 3);
    QCOMPARE(Child<QLineEdit>("keyword")->text(), QStringLiteral("expired shops"));
    QVERIFY(Child<QCheckBox>("engineGoogle")->isChecked());
}

void TestWizard::findDomainsDefaults() {
    // By default only MSN, Yahoo and AllTheWeb are checked.
    const std::pair<const char*, bool> engines[] = {
        {"engineMsn", true},       {"engineGoogle", false},    {"engineYahoo", true},
        {"engineAol", false},      {"engineAltavista", false}, {"engineHotbot", false},
        {"engineAllTheWeb", true}, {"engineAlexa", false},     {"engineDmoz", false}};
    for (const auto& [name, checked] : engines) {
        QCOMPARE(Child<QCheckBox>(name)->isChecked(), checked);
    }
    QCOMPARE(Child<QLineEdit>("pages")->text(), QStringLiteral("1"));
    QCOMPARE(Child<QLineEdit>("startAddress")->text(), QStringLiteral("www."));
    for (const char* edit : {"keyword", "urlIncluding", "urlExcluding", "pageIncluding",
                             "pageExcluding", "text1", "text2"}) {
        QVERIFY2(Child<QLineEdit>(edit)->text().isEmpty(), edit);
    }
    QVERIFY(Child<QRadioButton>("status0")->isChecked());
    QVERIFY(Child<QRadioButton>("days60")->isChecked());
    // The first condition list offers 3 choices and the second 6; both start at "contain".
    QCOMPARE(Child<QComboBox>("cond1")->count(), 3);
    QCOMPARE(Child<QComboBox>("cond2")->count(), 6);
    QCOMPARE(Child<QComboBox>("cond1")->currentText(), QStringLiteral("contain"));
    QCOMPARE(Child<QComboBox>("cond2")->currentText(), QStringLiteral("contain"));
    QVERIFY(Child<QPushButton>("findNow")->isDefault());
}

// An empty message means the value passes. For pages, 10 is the top of the range and passes, while
// 0 and 11 fail with the range message.
void TestWizard::valuesFailingTheirChecksAreReported_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");  // empty: the value passes

    const QString range = QStringLiteral("Please enter an integer between 1 and 10.");
    const QString short100 = QStringLiteral("Please enter no more than 100 characters.");
    const QString long255 = QStringLiteral("Please enter no more than 255 characters.");
    QTest::newRow("no pages") << "pages"
                              << "0" << range;
    QTest::newRow("too many pages") << "pages"
                                    << "11" << range;
    QTest::newRow("ten pages") << "pages"
                               << "10" << QString();
    QTest::newRow("not a number") << "pages"
                                  << "two"
                                  << "Please enter an integer.";
    // The address, keyword and URL fields allow 100 characters, so 101 fails.
    QTest::newRow("long address") << "startAddress" << QString(101, 'a') << short100;
    QTest::newRow("long keyword") << "keyword" << QString(101, 'k') << short100;
    QTest::newRow("keyword at limit") << "keyword" << QString(100, 'k') << QString();
    QTest::newRow("long URL including") << "urlIncluding" << QString(101, 'u') << short100;
    QTest::newRow("long URL excluding") << "urlExcluding" << QString(101, 'u') << short100;
    // The page text fields allow 255 characters, so 256 fails and 255 passes.
    QTest::newRow("long page including") << "pageIncluding" << QString(256, 'p') << long255;
    QTest::newRow("page excluding at limit") << "pageExcluding" << QString(255, 'p') << QString();
    QTest::newRow("long page excluding") << "pageExcluding" << QString(256, 'p') << long255;
}

void TestWizard::valuesFailingTheirChecksAreReported() {
    QFETCH(QString, edit);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QVERIFY(OpenDatabase());
    // A keyword is typed unless the keyword is the field under test. Otherwise the row's value
    // would not be the only thing failing, since a missing keyword is also refused.
    if (edit != QLatin1String("keyword")) {
        Type("keyword", QStringLiteral("domains"));
    }
    // The row's field name is passed to Child as a Latin-1 char pointer.
    Type(edit.toLatin1().constData(), text);
    const int shown = MessageBox::ShownCount();

    // A non-null request means every check passed. A failing check returns null and shows its
    // message.
    const bool passes = Search()->BuildSearchRequest() != nullptr;
    QCOMPARE(passes, message.isEmpty());
    if (!passes) {
        QCOMPARE(MessageBox::ShownCount(), shown + 1);
        QCOMPARE(MessageBox::LastText(), message);
        // The same check stops a download, and neither button starts anything.
        QVERIFY(Search()->BuildListingRequest() == nullptr);
        QCOMPARE(MessageBox::LastText(), message);
        // Neither button may start a job with the failing value in place.
        Click("findNow");
        Click("download");
        QVERIFY(!m_fixture->Doc().IsBusy());
    } else {
        QCOMPARE(MessageBox::ShownCount(), shown);
    }
}

void TestWizard::keywordOrAddressIsRequired() {
    QVERIFY(OpenDatabase());
    int shown = MessageBox::ShownCount();
    Click("findNow");
    QCOMPARE(MessageBox::ShownCount(), shown + 1);
    QCOMPARE(MessageBox::LastText(),
             QStringLiteral("Error: Starting Keyword or Address must be entered!"));
    QVERIFY(!m_fixture->Doc().IsBusy());
    // Enter in a field presses "Find Now!", the page's default button.
    QTest::keyClick(Child<QLineEdit>("urlIncluding"), Qt::Key_Return);
    // The key press raised the same refusal again, which is one more box.
    QCOMPARE(MessageBox::ShownCount(), shown + 2);
    shown = MessageBox::ShownCount();

    // A keyword with no engine to ask does nothing, silently.
    Type("keyword", QStringLiteral("domains"));
    // These are the three engines checked by default, so after this none is checked.
    for (const char* box : {"engineMsn", "engineYahoo", "engineAllTheWeb"}) {
        Child<QCheckBox>(box)->setChecked(false);
    }
    // With a keyword but no engine, the request is null and no box is shown.
    QVERIFY(Search()->BuildSearchRequest() == nullptr);
    Click("findNow");
    QCOMPARE(MessageBox::ShownCount(), shown);
    QVERIFY(!m_fixture->Doc().IsBusy());
}

void TestWizard::keywordSearchNamesTheCheckedEnginesInOrder() {
    Type("keyword", QStringLiteral("old shops"));
    Type("urlIncluding", QStringLiteral("shop"));
    Type("urlExcluding", QStringLiteral("forum"));
    Type("pageIncluding", QStringLiteral("expired"));
    Type("pageExcluding", QStringLiteral("parked"));

    std::unique_ptr<StHarvestJob> request = Search()->BuildSearchRequest();
    QVERIFY(request != nullptr);
    // Checked engines come out in the engines table's order, MSN, AllTheWeb, Yahoo, not in the
    // order their boxes appear on the page.
    QCOMPARE(request->pStrEngines, (std::vector<std::string>{"MSN", "AllTheWeb", "Yahoo"}));
    QCOMPARE(request->EngineCount(), 3);
    // nPages is one less than the field: "1" gives 0, and "4" below gives 3.
    QCOMPARE(request->nPages, 0);
    QCOMPARE(request->strStartAddress, std::string("www."));
    QCOMPARE(request->strKeyword, std::string("old shops"));
    QCOMPARE(request->strUrlIncluding, std::string("shop"));
    QCOMPARE(request->strUrlExcluding, std::string("forum"));
    QCOMPARE(request->strPageIncluding, std::string("expired"));
    QCOMPARE(request->strPageExcluding, std::string("parked"));

    // Every box checked: the names of the engines table, in its fixed order.
    for (QCheckBox* box : Search()->findChildren<QCheckBox*>()) {
        box->setChecked(true);
    }
    Type("pages", QStringLiteral("4"));
    request = Search()->BuildSearchRequest();
    QVERIFY(request != nullptr);
    QCOMPARE(request->pStrEngines,
             (std::vector<std::string>{"MSN", "Google", "AOL", "Altavista", "Hotbot", "AllTheWeb",
                                       "Alexa", "Yahoo", "DMOZ"}));
    QCOMPARE(request->EngineCount(), 9);
    QCOMPARE(request->nPages, 3);
}

void TestWizard::addressCrawlStartsABatch() {
    QVERIFY(OpenDatabase());
    // An address of five characters or more is a crawl whatever the keyword and engines say.
    // The address is a socket that listens but never answers, so the crawl is still waiting
    // for its first page when the test looks, however fast or slow the machine is.
    const SilentListener listener;
    // A port above zero means the listener is bound.
    QVERIFY(listener.port() > 0);
    const QString start = QStringLiteral("127.0.0.1:%1").arg(listener.port());

    Type("startAddress", start);
    Type("keyword", QStringLiteral("ignored"));
    std::unique_ptr<StHarvestJob> request = Search()->BuildSearchRequest();
    QVERIFY(request != nullptr);
    QCOMPARE(request->strStartAddress, start.toStdString());

    const int shown = MessageBox::ShownCount();
    Click("findNow");
    // The job is busy right after the click because its first page never arrives, and no box was
    // shown.
    QVERIFY(m_fixture->Doc().IsBusy());
    QCOMPARE(MessageBox::ShownCount(), shown);
    // StopAndWait returns true when the crawl has ended within kWaitMs.
    QVERIFY(m_fixture->Doc().StopAndWait(std::chrono::milliseconds(kWaitMs)));
}

void TestWizard::downloadSendsTheFormValues() {
    std::unique_ptr<StListingRequest> request = Search()->BuildListingRequest();
    QVERIFY(request != nullptr);
    // The defaults status0 and days60 give "0" and "60", and both condition lists at "contain"
    // give "1".
    QCOMPARE(request->strStatus, std::string("0"));
    QCOMPARE(request->strDays, std::string("60"));
    QCOMPARE(request->strCond1, std::string("1"));
    QCOMPARE(request->strCond2, std::string("1"));
    QVERIFY(request->strText1.empty());
    QVERIFY(request->strText2.empty());

    Child<QRadioButton>("status2")->click();
    Child<QRadioButton>("days7")->click();
    Child<QComboBox>("cond1")->setCurrentIndex(2);
    Child<QComboBox>("cond2")->setCurrentIndex(4);
    Type("text1", QStringLiteral("shop"));
    Type("text2", QStringLiteral("xx"));
    request = Search()->BuildListingRequest();
    QVERIFY(request != nullptr);
    QCOMPARE(request->strStatus, std::string("2"));
    QCOMPARE(request->strDays, std::string("7"));
    // A combo's index is not the value sent: cond1 at index 2 gives "3", and cond2 at index 4
    // gives "-2".
    QCOMPARE(request->strCond1, std::string("3"));
    QCOMPARE(request->strText1, std::string("shop"));
    QCOMPARE(request->strCond2, std::string("-2"));
    QCOMPARE(request->strText2, std::string("xx"));

    // The day text follows clicks only.
    Child<QRadioButton>("days1")->click();
    // Clicking days1 after days7 changes the value sent to "1".
    QCOMPARE(Search()->BuildListingRequest()->strDays, std::string("1"));
}

void TestWizard::browseImportsTheChosenFile() {
    QVERIFY(OpenDatabase());
    const QString path = m_fixture->Path(QStringLiteral("domains.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("http://www.fresh-one.com/page.html\nplain.com\nbare.net, more\n");
    file.close();

    // Cancelling the dialog imports nothing.
    FileDialog::SetTestAnswer(QString());
    Click("browse");
    QTest::qWait(50);
    // Still the 2 seeded rows after a short wait, so nothing was imported.
    QCOMPARE(m_window->EvaluationGrid()->Model()->rowCount(), 2);

    FileDialog::SetTestAnswer(path);
    Click("browse");
    QVERIFY(QTest::qWaitFor([this] { return m_window->EvaluationGrid()->Model()->rowCount() == 4; },
                            kWaitMs));
    const QStringList domains = GridDomains(m_window->EvaluationGrid());
    QVERIFY(domains.contains(QStringLiteral("www.fresh-one.com")));
    QVERIFY(domains.contains(QStringLiteral("bare.net")));

    // A file that is not there is reported.
    const int shown = MessageBox::ShownCount();
    FileDialog::SetTestAnswer(m_fixture->Path(QStringLiteral("missing.txt")));
    Click("browse");
    // The box is counted right after the click, so the missing file is reported during Browse
    // itself.
    QCOMPARE(MessageBox::ShownCount(), shown + 1);
    QVERIFY(MessageBox::LastText().contains(QStringLiteral("missing.txt")));
}

void TestWizard::googleBoxOnlyToggles() {
    QVERIFY(OpenDatabase());
    SelectDomain(m_window->EvaluationGrid(), QStringLiteral("plain.com"));
    SelectDomain(m_window->MonitoringGrid(), QStringLiteral("kept.org"));
    auto* google = Child<QCheckBox>("engineGoogle");
    // One row is selected in each grid before a real mouse click on the Google box. The only
    // effect expected is the check mark, and neither grid loses a row.
    QTest::mouseClick(google, Qt::LeftButton, {}, google->rect().center());
    QVERIFY(google->isChecked());
    QTest::qWait(50);
    QCOMPARE(m_window->EvaluationGrid()->Model()->rowCount(), 2);
    QCOMPARE(m_window->MonitoringGrid()->Model()->rowCount(), 1);
}

void TestWizard::managingButtonsActOnTheGrids() {
    // The backorder button exists in the page but is not shown.
    QVERIFY(!Child<QPushButton>("backorderCheck")->isVisibleTo(m_pWizard));
    QVERIFY(OpenDatabase());
    DomainGrid* evaluation = m_window->EvaluationGrid();
    DomainGrid* monitoring = m_window->MonitoringGrid();
    // The lambda returns whether both grids reach exactly these domain lists, in order, within
    // kWaitMs.
    auto waitFor = [&](const QStringList& eval, const QStringList& monitor) {
        return QTest::qWaitFor(
            [&] { return GridDomains(evaluation) == eval && GridDomains(monitoring) == monitor; },
            kWaitMs);
    };

    // Delete Selected removes the rows selected in both grids, each from its own table.
    SelectDomain(evaluation, QStringLiteral("plain.com"));
    SelectDomain(monitoring, QStringLiteral("kept.org"));
    Click("deleteSelected");
    // plain.com leaves Temp and kept.org leaves Main, which leaves second.net alone in evaluation
    // and monitoring empty.
    QVERIFY(waitFor({"second.net"}, {}));

    // Add Selected with nothing selected changes nothing.
    evaluation->clearSelection();
    Click("addSelected");
    QTest::qWait(50);
    // After the short wait the grids must still hold what they did before Add Selected.
    QVERIFY(waitFor({"second.net"}, {}));
    SelectDomain(evaluation, QStringLiteral("second.net"));
    Click("addSelected");
    // Add Selected moves second.net from evaluation to monitoring.
    QVERIFY(waitFor({}, {"second.net"}));

    FileDialog::SetTestAnswer(m_fixture->Path(QStringLiteral("more.txt")));
    QFile file(m_fixture->Path(QStringLiteral("more.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Four lines, one of them with byte 0x01. Three rows are imported and the box reports "1 line
    // skipped".
    file.write("one.com\ntwo.com\nthree.com\nfour\x01.com\n");  // a line with a control byte
    file.close();
    // OnBrowse is called directly, with the file dialog answered by the path set above.
    Search()->OnBrowse();
    // Evaluation was empty after the move, so the three imported domains give 3.
    QVERIFY(QTest::qWaitFor([&] { return evaluation->Model()->rowCount() == 3; }, kWaitMs));
    QVERIFY2(MessageBox::LastText().contains(QStringLiteral("1 line skipped")),
             qPrintable(MessageBox::LastText()));

    // Add All moves every row; Delete All empties Domain Evaluation without asking.
    Click("addAll");
    QVERIFY(QTest::qWaitFor(
        [&] {
            // The 3 moved rows join second.net, giving 0 in evaluation and 4 in monitoring.
            return evaluation->Model()->rowCount() == 0 && monitoring->Model()->rowCount() == 4;
        },
        kWaitMs));
    FileDialog::SetTestAnswer(m_fixture->Path(QStringLiteral("fresh.txt")));
    QFile fresh(m_fixture->Path(QStringLiteral("fresh.txt")));
    QVERIFY(fresh.open(QIODevice::WriteOnly));
    // four.com was never imported because its line was skipped, so both lines add a row: 2 in
    // evaluation.
    fresh.write("four.com\nfive.com\n");
    fresh.close();
    Search()->OnBrowse();
    QVERIFY(QTest::qWaitFor([&] { return evaluation->Model()->rowCount() == 2; }, kWaitMs));
    const int shown = MessageBox::ShownCount();
    Click("deleteAll");
    QVERIFY(QTest::qWaitFor([&] { return evaluation->Model()->rowCount() == 0; }, kWaitMs));
    // Delete All leaves the monitoring grid's 4 rows as they were.
    QCOMPARE(monitoring->Model()->rowCount(), 4);
    // It asked first, with the count.
    QCOMPARE(MessageBox::ShownCount(), shown + 1);
    QCOMPARE(MessageBox::LastText(),
             QStringLiteral("Delete all 2 domains from Domain Evaluation?"));
}

void TestWizard::archiveMenuChecksTheChosenRowsOfEitherGrid() {
    QVERIFY(OpenDatabase());
    // The handler runs on the server's threads, so asked is shared with the test thread and every
    // access goes through this mutex.
    std::mutex mutex;
    QStringList asked;
    FakeServer cdx;
    cdx.Get("/cdx", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        asked << QString::fromStdString(req.get_param_value("url"));
        // A header row naming the fields, then one capture with status 200.
        res.set_content("[[\"timestamp\",\"statuscode\"],\n[\"20030405000000\",\"200\"]]",
                        "application/json");
    });
    cdx.Start();
    ServicesConfig services = m_fixture->Doc().Services();
    services.ArchiveCdxUrl = cdx.Url("/cdx");
    // 6000 a minute is 100 a second, so the rate limit does not hold back the few requests made
    // here.
    services.ArchivePerMinute = 6000;
    m_fixture->Doc().SetServices(services);
    // A failing QVERIFY inside the lambda returns from the lambda only.
    auto choose = [this](const char* action) {
        QAction* item = Child<QAction>(action);
        QVERIFY(item != nullptr);
        item->trigger();
    };
    // The domains asked about since the last call, once the batch has ended.
    auto askedNow = [&] {
        // The document must first stop being busy, so every request of the batch has reached the
        // server.
        if (!QTest::qWaitFor([this] { return !m_fixture->Doc().IsBusy(); }, kWaitMs)) {
            // A value no expected list can equal, so a batch that does not end fails the
            // comparison.
            return QStringList{"still busy"};
        }
        std::lock_guard lock(mutex);
        QStringList sorted = asked;
        sorted.sort();
        // Clearing the list makes each call report only the requests since the previous one.
        asked.clear();
        return sorted;
    };

    choose("archiveMainAll");
    // Main holds only kept.org, so that is the one domain asked about.
    QCOMPARE(askedNow(), QStringList{"kept.org"});
    // Selected rows: none selected says so and asks nothing.
    const int shown = MessageBox::ShownCount();
    choose("archiveTempSelected");
    QCOMPARE(MessageBox::ShownCount(), shown + 1);
    // Nothing is selected, so a box is shown and no request is made.
    QCOMPARE(askedNow(), QStringList{});
    SelectDomain(m_window->EvaluationGrid(), QStringLiteral("second.net"));
    choose("archiveTempSelected");
    QCOMPARE(askedNow(), QStringList{"second.net"});
    // Unchecked: only the row not asked yet.
    choose("archiveTempUnchecked");
    // second.net was asked above, which leaves plain.com as the only Temp row not asked yet.
    QCOMPARE(askedNow(), QStringList{"plain.com"});
}

QTEST_MAIN(TestWizard)
#include "TestWizard.moc"
