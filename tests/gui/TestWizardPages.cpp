// The filter and link-popularity pages of the wizard over a real document: what EXECUTE
// deletes or starts, which typed values stop a command before it touches a row, saving a
// filter under a name and loading it back, and the pages' first state.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "FakeServer.h"
#include "GridRows.h"
#include "ModalAnswer.h"
#include "WindowFixture.h"
#include "app/InstallFolder.h"
#include "db/CDomainDatabase.h"
#include "ui/AskNameDialog.h"
#include "ui/DomainGrid.h"
#include "ui/DomainTableModel.h"
#include "ui/MessageBox.h"
#include "ui/PageFilter.h"
#include "ui/PagePopular.h"
#include "ui/PageSearch.h"

namespace {

using Urls = std::set<std::string>;

// Exact text a page shows when a field does not parse as an integer. The tests compare it whole
// with QCOMPARE, so any change to the pages' wording must be made here too.
const QString kNotAnInteger = QStringLiteral("Please enter an integer.");

// Builds the range message from both bounds. For example, Between(0, 365) gives "Please enter an
// integer between 0 and 365.", and the tests compare this text exactly.
QString Between(int min, int max) {
    return QStringLiteral("Please enter an integer between %1 and %2.").arg(min).arg(max);
}

// Finds a control by object name anywhere below the page. On a miss it logs the name and returns
// nullptr, so a renamed control shows up by name in the test log.
template <typename T>
T* Child(QWidget* page, const QString& name) {
    auto* child = page->findChild<T*>(name);
    if (child == nullptr) {
        qWarning("no control %s", qPrintable(name));
    }
    return child;
}

QCheckBox* Box(QWidget* page, const char* name) {
    return Child<QCheckBox>(page, QString::fromLatin1(name));
}

QLineEdit* Edit(QWidget* page, const char* name) {
    return Child<QLineEdit>(page, QString::fromLatin1(name));
}

// QPushButton::click() emits its signals directly, so handlers with direct connections have
// already run when this returns.
void Click(QWidget* page, const char* name) {
    Child<QPushButton>(page, QString::fromLatin1(name))->click();
}

}  // namespace

// Qt Test runs each private slot as a test, with init before it and cleanup after it. A slot
// ending in _data supplies the rows that its namesake reads with QFETCH.
class TestWizardPages : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void filterExecuteKeepsOnlyTheCheckedZones();
    void filterFieldThatFailsStopsBeforeAnyRowGoes_data();
    void filterFieldThatFailsStopsBeforeAnyRowGoes();
    void filterSavedUnderANameLoadsBackFromTheList();
    void filterDeleteSelectedDeletesTheGridsSelection();

    void popularityStartsWithTheUsualEnginesAndScopeAll();
    void popularityWithoutEngineDeletesBelowTheThresholdAtOnce();
    void popularityThresholdThatFailsStopsBeforeAnyRowGoes_data();
    void popularityThresholdThatFailsStopsBeforeAnyRowGoes();
    void popularityMeasuresTheSelectedRowsOnTheCheckedEngine();

    void searchPageImportsADropListAndShowsWhyOneFails();
    void searchPageZoneDiffFetchesTheNamedTldsFromCzds();

  private:
    // Returns the URLs currently in the evaluation grid, read from column 0 after a reload.
    Urls TempUrls() const;
    void Select(const Urls& urls);

    // Owns the window and document that both pages are built over. The pages must therefore be
    // released before it.
    std::unique_ptr<WindowFixture> m_fixture;
    std::unique_ptr<PageFilter> m_filter;
    std::unique_ptr<PagePopular> m_popular;
    // Message-box count taken at the end of init. Each test compares against it, so only the boxes
    // that test caused are counted.
    int m_boxesBefore = 0;
};

// Opens the default document and brings Temp to five rows with known Totals. The default document
// must already hold plain.com and second.net: they are only updated here, and the count of 5
// checks that.
void TestWizardPages::init() {
    m_fixture = std::make_unique<WindowFixture>();
    QVERIFY(m_fixture->Ok());
    QVERIFY(m_fixture->OpenDefault());
    CDomainDatabase* db = m_fixture->Doc().DomainDB();
    // Temp: plain.com (Total 3), second.net (0), low.org (2), high.co.uk (9), shop.com.au (5).
    for (const char* statement : {"INSERT INTO [Temp] (URL) VALUES ('low.org')",
                                  "INSERT INTO [Temp] (URL) VALUES ('high.co.uk')",
                                  "INSERT INTO [Temp] (URL) VALUES ('shop.com.au')",
                                  "UPDATE [Temp] SET Total=3 WHERE URL='plain.com'",
                                  "UPDATE [Temp] SET Total=0 WHERE URL='second.net'",
                                  "UPDATE [Temp] SET Total=2 WHERE URL='low.org'",
                                  "UPDATE [Temp] SET Total=9 WHERE URL='high.co.uk'",
                                  "UPDATE [Temp] SET Total=5 WHERE URL='shop.com.au'"}) {
        // ExecuteSQL is expected to return 0 for each statement; any other value fails init before
        // a test runs.
        QCOMPARE(db->ExecuteSQL(statement), 0);
    }
    // Reloads the grids so the model sees the rows just written straight to the database.
    m_fixture->Window().ReloadGrids();
    QCOMPARE(m_fixture->Window().EvaluationGrid()->Model()->rowCount(), 5);
    // Fresh pages for every test, so each test starts from the pages' first state.
    m_filter = std::make_unique<PageFilter>(m_fixture->Doc(), m_fixture->Window());
    m_popular = std::make_unique<PagePopular>(m_fixture->Doc(), m_fixture->Window());
    // Every message box is answered Ok, so a modal box never blocks a test. Tests that need
    // another answer set it themselves.
    MessageBox::SetTestAnswer(QMessageBox::Ok);
    m_boxesBefore = MessageBox::ShownCount();
}

// Waits up to ten seconds for any running batch to stop, and fails if it does not, before anything
// is destroyed.
void TestWizardPages::cleanup() {
    if (m_fixture && m_fixture->Ok()) {
        QVERIFY(m_fixture->Doc().StopAndWait(std::chrono::seconds(10)));
    }
    // The pages hold the fixture's document and window, so they are reset before the fixture.
    m_filter.reset();
    m_popular.reset();
    m_fixture.reset();
    // Puts the test answer back to NoButton, undoing the Ok set in init.
    MessageBox::SetTestAnswer(QMessageBox::NoButton);
}

// Reloads first, so deletions made directly in the database show up. A set makes comparisons
// independent of row order.
Urls TestWizardPages::TempUrls() const {
    DomainGrid* grid = m_fixture->Window().EvaluationGrid();
    grid->Reload();
    Urls urls;
    for (int row = 0; row < grid->Model()->rowCount(); ++row) {
        urls.insert(grid->Model()->CellText(row, 0));
    }
    return urls;
}

void TestWizardPages::Select(const Urls& urls) {
    SelectRows(m_fixture->Window().EvaluationGrid(), {urls.begin(), urls.end()});
}

// ---------------------------------------------------------------- the filter page

void TestWizardPages::filterExecuteKeepsOnlyTheCheckedZones() {
    // The com and co.uk boxes keep plain.com and high.co.uk. shop.com.au goes even though it ends
    // in "com" labels, so a zone matches a whole suffix rather than the last label.
    Box(m_filter.get(), "zonecom")->setChecked(true);
    Box(m_filter.get(), "zoneco.uk")->setChecked(true);
    Click(m_filter.get(), "execute");
    // Once the user agrees to the count, the rule pass deletes at once; with no network test
    // no batch starts.
    QCOMPARE(TempUrls(), (Urls{"plain.com", "high.co.uk"}));
    QVERIFY(!m_fixture->Doc().IsBusy());
    // Exactly one box appears: the count question, which init answers Ok.
    QCOMPARE(MessageBox::ShownCount(), m_boxesBefore + 1);
    // The question reports the 5 rows Temp holds before anything is deleted.
    QVERIFY(MessageBox::LastText().contains(QStringLiteral("which holds 5 domains now")));
}

// Each row is an expire value the page must refuse. The range is 0 to 365 inclusive, so 366 and -1
// fail on range. Text and empty input fail on parsing.
void TestWizardPages::filterFieldThatFailsStopsBeforeAnyRowGoes_data() {
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("message");
    QTest::newRow("a day over the year") << "366" << Between(0, 365);
    QTest::newRow("negative") << "-1" << Between(0, 365);
    QTest::newRow("not a number") << "ten" << kNotAnInteger;
    QTest::newRow("empty") << "" << kNotAnInteger;
}

void TestWizardPages::filterFieldThatFailsStopsBeforeAnyRowGoes() {
    QFETCH(QString, days);
    QFETCH(QString, message);
    Box(m_filter.get(), "zonecom")->setChecked(true);
    // "plain" would delete plain.com if the rule pass ran. The five rows checked below therefore
    // show that the bad expire field stopped the whole command.
    Edit(m_filter.get(), "removeStart")->setText(QStringLiteral("plain"));
    Edit(m_filter.get(), "expireMoreThan")->setText(days);
    Click(m_filter.get(), "execute");
    QCOMPARE(MessageBox::ShownCount(), m_boxesBefore + 1);
    QCOMPARE(MessageBox::LastText(), message);
    QCOMPARE(TempUrls().size(), std::size_t{5});

    // Save Filter refuses the same field before it asks for a name.
    Click(m_filter.get(), "saveFilter");
    // The second box is the same refusal, shown by Save Filter, and no filter name was stored.
    QCOMPARE(MessageBox::ShownCount(), m_boxesBefore + 2);
    std::vector<std::string> names;
    m_fixture->Doc().DomainDB()->FillFilterNames(names);
    QVERIFY(names.empty());
}

// Sets boxes and fields in every group, saves them under a name, and reads both the stored record
// and a new page loaded from it.
void TestWizardPages::filterSavedUnderANameLoadsBackFromTheList() {
    Box(m_filter.get(), "zonecom.au")->setChecked(true);
    Box(m_filter.get(), "listedAOL")->setChecked(true);
    Box(m_filter.get(), "listedDMOZ")->setChecked(true);
    Box(m_filter.get(), "state1")->setChecked(true);
    Box(m_filter.get(), "state128")->setChecked(true);
    Box(m_filter.get(), "removeNotStartDigit")->setChecked(true);
    Edit(m_filter.get(), "removeContain")->setText(QStringLiteral("shop"));
    Edit(m_filter.get(), "expireMoreThan")->setText(QStringLiteral("30"));
    Box(m_filter.get(), "inWebGraph")->setChecked(true);
    Edit(m_filter.get(), "rankBetterThan")->setText(QStringLiteral("1000"));
    // Baseline for checking that saving shows no message box.
    const int boxes = MessageBox::ShownCount();
    // Registered before the click, because the modal name dialog opens inside the click's handler.
    // The callback names the filter and accepts it.
    AnswerNextDialog<AskNameDialog>([](AskNameDialog* dialog) {
        dialog->SetName(QStringLiteral("aussie"));
        dialog->accept();
    });
    Click(m_filter.get(), "saveFilter");

    // LoadFilter returns nullptr for an unknown name, as the check after deletion relies on.
    const std::unique_ptr<StFilter> stored = m_fixture->Doc().DomainDB()->LoadFilter("aussie");
    QVERIFY(stored != nullptr);
    // Checked zones are stored as a list, each followed by a comma; one zone gives "com.au,".
    QCOMPARE(stored->Zone, std::string("com.au,"));
    // The two listed boxes are stored as a sum of flags: 4 + 256 = 260.
    QCOMPARE(stored->Listed, 4 + 256);
    // The state boxes carry their flag in their names: state1 and state128 give 1 + 128 = 129.
    QCOMPARE(stored->RemoveStatus, 1 + 128);
    QCOMPARE(stored->RemoveContain, std::string("shop"));
    QCOMPARE(stored->ExpireMoreThan, 30);
    // The web-graph rules are kept with it, without a question.
    QCOMPARE(stored->KeepInWebGraph, 1);
    QCOMPARE(stored->RankBetterThan, 1000);
    // Equal counts show that saving, including the web-graph rules, asked nothing.
    QCOMPARE(MessageBox::ShownCount(), boxes);
    // Nothing ran.
    QCOMPARE(TempUrls().size(), std::size_t{5});

    // A page opened later fills its list when it drops down and loads the chosen name.
    PageFilter fresh(m_fixture->Doc(), m_fixture->Window());
    // A page opened later starts with an empty list. It fills the list only when the popup opens.
    auto* combo = Child<QComboBox>(&fresh, QStringLiteral("filterNames"));
    QCOMPARE(combo->count(), 0);
    combo->showPopup();
    // Closes the popup again, so no open popup is left over the page.
    combo->hidePopup();
    QCOMPARE(combo->count(), 1);
    QCOMPARE(combo->itemText(0), QStringLiteral("aussie"));
    // Emitting activated(0) mimics the user choosing the first entry, which loads that filter into
    // the controls.
    emit combo->activated(0);
    QVERIFY(Box(&fresh, "zonecom.au")->isChecked());
    // zoneau stays clear, so the stored "com.au," restores only its own box and not the shorter
    // au.
    QVERIFY(!Box(&fresh, "zoneau")->isChecked());
    QVERIFY(!Box(&fresh, "zonecom")->isChecked());
    QVERIFY(Box(&fresh, "listedAOL")->isChecked());
    QVERIFY(Box(&fresh, "listedDMOZ")->isChecked());
    QVERIFY(!Box(&fresh, "listedYahoo")->isChecked());
    QVERIFY(Box(&fresh, "state1")->isChecked());
    QVERIFY(Box(&fresh, "state128")->isChecked());
    QVERIFY(!Box(&fresh, "state2")->isChecked());
    QVERIFY(Box(&fresh, "removeNotStartDigit")->isChecked());
    QVERIFY(!Box(&fresh, "removeStartDigit")->isChecked());
    QCOMPARE(Edit(&fresh, "removeContain")->text(), QStringLiteral("shop"));
    QCOMPARE(Edit(&fresh, "expireMoreThan")->text(), QStringLiteral("30"));
    QVERIFY(Box(&fresh, "inWebGraph")->isChecked());
    QCOMPARE(Edit(&fresh, "rankBetterThan")->text(), QStringLiteral("1000"));

    // A cancelled name dialog saves nothing.
    AnswerNextDialog<AskNameDialog>([](AskNameDialog* dialog) { dialog->reject(); });
    // The rejected dialog must leave the list exactly as it was, holding only "aussie".
    Click(&fresh, "saveFilter");
    std::vector<std::string> names;
    m_fixture->Doc().DomainDB()->FillFilterNames(names);
    QCOMPARE(names, std::vector<std::string>{"aussie"});

    // Delete Filter applies to a named filter and asks: Cancel keeps it, Yes deletes it and
    // takes it off the list.
    auto* deleteFilter = Child<QPushButton>(&fresh, QStringLiteral("deleteFilter"));
    // Delete Filter is enabled only while the combo holds some text.
    combo->setEditText(QString());
    QVERIFY(!deleteFilter->isEnabled());
    // "AUSSIE" enables the button and, once answered Yes, deletes "aussie", so the name lookup
    // here does not depend on case.
    combo->setEditText(QStringLiteral("AUSSIE"));
    QVERIFY(deleteFilter->isEnabled());
    // Cancel on the confirmation leaves the filter stored.
    MessageBox::SetTestAnswer(QMessageBox::Cancel);
    deleteFilter->click();
    QVERIFY(m_fixture->Doc().DomainDB()->LoadFilter("aussie") != nullptr);
    MessageBox::SetTestAnswer(QMessageBox::Yes);
    deleteFilter->click();
    QVERIFY(m_fixture->Doc().DomainDB()->LoadFilter("aussie") == nullptr);
    // After the deletion the list is emptied and the button is disabled again, since the text is
    // gone.
    QCOMPARE(combo->count(), 0);
    QVERIFY(!deleteFilter->isEnabled());
}

void TestWizardPages::filterDeleteSelectedDeletesTheGridsSelection() {
    // Deletes exactly the selected rows; no other rule on the page takes part.
    Select({"second.net", "high.co.uk"});
    Click(m_filter.get(), "deleteSelected");
    QCOMPARE(TempUrls(), (Urls{"plain.com", "low.org", "shop.com.au"}));
}

// ---------------------------------------------------------------- the popularity page

void TestWizardPages::popularityStartsWithTheUsualEnginesAndScopeAll() {
    QStringList checked;
    // Collects the labels of every checked box and sorts them, so the result does not depend on
    // the order the boxes were created in.
    for (QCheckBox* box : m_popular->findChildren<QCheckBox*>()) {
        if (box->isChecked()) {
            checked << box->text();
        }
    }
    checked.sort();
    QCOMPARE(checked, (QStringList{"AllTheWeb", "Google", "MSN", "Yahoo"}));
    // The threshold starts at 1, the lowest value the page accepts.
    QCOMPARE(Edit(m_popular.get(), "threshold")->text(), QStringLiteral("1"));
    // scope0 is the radio button that Scope() reports as All.
    QVERIFY(Child<QRadioButton>(m_popular.get(), QStringLiteral("scope0"))->isChecked());
    QCOMPARE(m_popular->Scope(), PopularityScope::All);
    // Showing the page makes isVisible meaningful. The backorder box is both hidden itself and not
    // visible on a shown page.
    m_popular->show();
    QVERIFY(Box(m_popular.get(), "backorderCheck")->isHidden());
    QVERIFY(!Box(m_popular.get(), "backorderCheck")->isVisible());
}

void TestWizardPages::popularityWithoutEngineDeletesBelowTheThresholdAtOnce() {
    // Clears every box on the page, the engines and deleteLess alike.
    for (QCheckBox* box : m_popular->findChildren<QCheckBox*>()) {
        box->setChecked(false);
    }
    // With no engine and the box clear EXECUTE does nothing at all.
    Click(m_popular.get(), "execute");
    QCOMPARE(TempUrls().size(), std::size_t{5});

    // Threshold 5 deletes low.org (2), plain.com (3) and second.net (0). shop.com.au with exactly
    // 5 stays, so only Totals strictly below the threshold go.
    Box(m_popular.get(), "deleteLess")->setChecked(true);
    Edit(m_popular.get(), "threshold")->setText(QStringLiteral("5"));
    // Enter in the threshold runs EXECUTE!, the page's default button.
    QTest::keyClick(Edit(m_popular.get(), "threshold"), Qt::Key_Return);
    QCOMPARE(TempUrls(), (Urls{"high.co.uk", "shop.com.au"}));
    // No batch starts and no question is asked: the deletion happens at once.
    QVERIFY(!m_fixture->Doc().IsBusy());
    QCOMPARE(MessageBox::ShownCount(), m_boxesBefore);
}

// Valid thresholds run from 1 to 2000000000. The value 2000000001 still fits in an int, whose
// maximum is 2147483647, so the range check rejects it, not the parse.
void TestWizardPages::popularityThresholdThatFailsStopsBeforeAnyRowGoes_data() {
    QTest::addColumn<QString>("threshold");
    QTest::addColumn<QString>("message");
    QTest::newRow("not a number") << "five" << kNotAnInteger;
    QTest::newRow("zero") << "0" << Between(1, 2000000000);
    QTest::newRow("over the top") << "2000000001" << Between(1, 2000000000);
}

void TestWizardPages::popularityThresholdThatFailsStopsBeforeAnyRowGoes() {
    QFETCH(QString, threshold);
    QFETCH(QString, message);
    // Only deleteLess is checked, so the threshold check is the only thing that can stop the
    // command.
    for (QCheckBox* box : m_popular->findChildren<QCheckBox*>()) {
        box->setChecked(false);
    }
    Box(m_popular.get(), "deleteLess")->setChecked(true);
    Edit(m_popular.get(), "threshold")->setText(threshold);
    Click(m_popular.get(), "execute");
    QCOMPARE(MessageBox::ShownCount(), m_boxesBefore + 1);
    QCOMPARE(MessageBox::LastText(), message);
    QCOMPARE(TempUrls().size(), std::size_t{5});
    QVERIFY(!m_fixture->Doc().IsBusy());
}

void TestWizardPages::popularityMeasuresTheSelectedRowsOnTheCheckedEngine() {
    FakeServer server;
    // Any path under /count/ gets a page whose count follows "Results: ".
    server.Get("/count/.*", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><body>Results: 42 pages</body></html>", "text/html");
    });
    server.Start();
    CDomainDatabase* db = m_fixture->Doc().DomainDB();
    // Points every engine's link query at the fake server, with the engine's name in the path and
    // !K left for the page to fill. The search text matches the fake page's wording.
    QCOMPARE(db->ExecuteSQL("UPDATE [Engines] SET QueryLinkTo='" + server.Url("/count/") +
                            "' || Name || '?q=!K', SearchFor='Results: ', SearchForNum=1, "
                            "LinkToResPos=0"),
             0);
    // Re-reads the engines, so the page uses the changed URLs.
    db->LoadEngines();

    for (QCheckBox* box : m_popular->findChildren<QCheckBox*>()) {
        box->setChecked(false);
    }
    Box(m_popular.get(), "engineGoogle")->setChecked(true);
    // scope1 is the radio button that switches the page to the selected rows.
    Child<QRadioButton>(m_popular.get(), QStringLiteral("scope1"))->click();
    QCOMPARE(m_popular->Scope(), PopularityScope::Selected);
    Select({"second.net", "low.org"});
    // The batch may already be over when the click returns; the counts below show it ran.
    Click(m_popular.get(), "execute");
    // Polls for up to 15 seconds until the document is idle again.
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture->Doc().IsBusy(), false, 15000);

    DomainGrid* grid = m_fixture->Window().EvaluationGrid();
    grid->Reload();
    // Column 2 is read as Google's count. "<no row>" makes a missing row visible in the failure
    // message instead of an invalid index.
    const auto google = [grid](const std::string& url) {
        const int row = RowOf(grid, url);
        return row < 0 ? std::string("<no row>") : grid->Model()->CellText(row, 2);
    };
    QCOMPARE(google("second.net"), std::string("42"));
    QCOMPARE(google("low.org"), std::string("42"));
    // plain.com was not selected, so it keeps "?".
    QCOMPARE(google("plain.com"), std::string("?"));
    // Two selected rows on one engine give exactly two requests.
    QCOMPARE(server.requestCount(), 2);
}

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestWizardPages)
#include "TestWizardPages.moc"

// ---------------------------------------------------------------- the search page's drop lists

void TestWizardPages::searchPageImportsADropListAndShowsWhyOneFails() {
    // Builds a search page over the same document and window as the other pages.
    PageSearch search(m_fixture->Doc(), &m_fixture->Window());
    const QString fixtures = QStringLiteral(KESTROVA_SOURCE_DIR "/tests/fixtures/drops/");
    Edit(&search, "dropSource")->setText(fixtures + QStringLiteral("dropcatch-dropping.csv"));
    Child<QComboBox>(&search, QStringLiteral("dropFormat"))->setCurrentIndex(0);  // automatic
    Click(&search, "dropImport");
    // The import runs as a batch. The wait covers both the batch ending and the new rows reaching
    // the grid.
    QTRY_VERIFY_WITH_TIMEOUT(!m_fixture->Doc().IsBusy(), 10000);
    QTRY_VERIFY(TempUrls().count("werkstatthilfe.com") == 1);
    const Urls urls = TempUrls();
    QVERIFY(urls.count("werkstatthilfe.com") == 1);
    QVERIFY(urls.count("quietharbor.net") == 1);
    // A successful import shows no message box.
    QCOMPARE(MessageBox::ShownCount(), m_boxesBefore);

    // A layout that does not fit: the reason is shown and nothing is added.
    Edit(&search, "dropSource")->setText(fixtures + QStringLiteral("listing-export.csv"));
    Child<QComboBox>(&search, QStringLiteral("dropFormat"))->setCurrentIndex(3);  // iis
    Click(&search, "dropImport");
    // The refusal arrives asynchronously, so the count is polled until its box has appeared.
    QTRY_COMPARE_WITH_TIMEOUT(MessageBox::ShownCount(), m_boxesBefore + 1, 10000);
    QVERIFY(MessageBox::LastText().contains(QStringLiteral("not JSON")));
    // Temp holds the same number of rows as after the first import, so the failed layout added
    // nothing.
    QCOMPARE(TempUrls().size(), urls.size());
}

// Serves one gzip zone fixture for every zone download and records which paths were fetched.
void TestWizardPages::searchPageZoneDiffFetchesTheNamedTldsFromCzds() {
    const std::string fixtures = KESTROVA_SOURCE_DIR "/tests/fixtures/drops/";
    std::ifstream zoneFile(fixtures + "nu-2026-08-18.zone.gz", std::ios::binary);
    const std::string zone((std::istreambuf_iterator<char>(zoneFile)),
                           std::istreambuf_iterator<char>());
    // The server's handlers run on its own threads while the test thread reads the recorded paths,
    // so both sides lock this mutex.
    std::mutex mutex;
    std::vector<std::string> asked;
    FakeServer server;
    server.Post("/auth", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"accessToken":"t1"})", "application/json");
    });
    // The link list offers both nu and se. Only the TLD typed into the page should be fetched.
    server.Get("/czds/downloads/links", [&server](const httplib::Request&, httplib::Response& res) {
        res.set_content("[\"" + server.Url("/czds/downloads/nu.zone") + "\",\"" +
                            server.Url("/czds/downloads/se.zone") + "\"]",
                        "application/json");
    });
    server.Get("/czds/downloads/(nu|se)\\.zone",
               [&](const httplib::Request& req, httplib::Response& res) {
                   std::lock_guard lock(mutex);
                   asked.push_back(req.path);
                   res.set_content(zone, "application/gzip");
               });
    server.Start();
    PageSearch search(m_fixture->Doc(), &m_fixture->Window());

    // A list that does not read, and no account yet: the page says why and starts nothing.
    const struct {
        QString tlds;
        QString shown;
    } refusals[] = {
        {QStringLiteral("n u"), QStringLiteral("'n u' is not a top-level domain")},
        {QStringLiteral(" .NU "), QStringLiteral("no account for the zone file service")},
    };
    // Each refusal must add exactly one box and start no batch.
    int boxes = m_boxesBefore;
    for (const auto& refusal : refusals) {
        Edit(&search, "zoneTlds")->setText(refusal.tlds);
        Click(&search, "zoneDiff");
        QCOMPARE(MessageBox::ShownCount(), ++boxes);
        QVERIFY2(MessageBox::LastText().contains(refusal.shown),
                 qPrintable(MessageBox::LastText()));
        QVERIFY(!m_fixture->Doc().IsBusy());
    }

    // Points the zone file service at the fake server and gives it an account.
    ServicesConfig services = m_fixture->Doc().Services();
    services.CzdsUser = "user@example.org";
    services.CzdsPassword = "secret";
    services.CzdsAuthUrl = server.Url("/auth");
    services.CzdsApiUrl = server.Url("/");
    m_fixture->Doc().SetServices(services);
    // Yesterday's file is kept: today's is compared with it.
    const std::time_t yesterday = std::time(nullptr) - 86400;
    std::tm day{};
    gmtime_r(&yesterday, &day);
    char name[32];
    std::strftime(name, sizeof name, "nu-%Y-%m-%d.zone.gz", &day);
    std::filesystem::create_directories(g_strInstallPath + "/zones");
    std::filesystem::copy_file(fixtures + "nu-2026-08-17.zone.gz",
                               g_strInstallPath + "/zones/" + name);

    Click(&search, "zoneDiff");
    // Polls until activeleads.nu from the comparison reaches Temp, then waits for the batch to
    // finish.
    QTRY_VERIFY_WITH_TIMEOUT(TempUrls().count("activeleads.nu") == 1, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture->Doc().IsBusy(), false, 15000);
    {
        std::lock_guard lock(mutex);
        // Only nu was downloaded, although the link list also offered se.
        QCOMPARE(asked, std::vector<std::string>{"/czds/downloads/nu.zone"});
    }
    // A successful comparison adds no box beyond the two refusals.
    QCOMPARE(MessageBox::ShownCount(), boxes);
}
