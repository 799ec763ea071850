// One working session through the real window, offscreen: a keyword search on two engines,
// the filter page cutting the list by zone and site state, link popularity measured on one
// engine, the registration check, and the survivors moved to Domain Monitoring. Every address
// the program asks for is answered by one fake web on 127.0.0.1 reached as the HTTP proxy, so
// the engines, the sites and the registrar are plain host names in the fake's table.

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FakeServer.h"
#include "TestServices.h"
#include "WindowFixture.h"
#include "app/Settings.h"
#include "db/CDomainDatabase.h"
#include "jobs/ServicesConfig.h"
#include "ui/DomainGrid.h"
#include "ui/DomainTableModel.h"
#include "ui/MainWindow.h"
#include "ui/MessageBox.h"
#include "ui/PageFilter.h"
#include "ui/PageManage.h"
#include "ui/PagePopular.h"
#include "ui/PageSearch.h"
#include "ui/WizardWindow.h"

namespace {

constexpr int kBatchMs = 20000;
constexpr int kGridMs = 5000;
constexpr int kMsnColumn = 1;
constexpr int kYahooColumn = 9;

const char* const kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                       "no_proxy",   "NO_PROXY",   "all_proxy",   "ALL_PROXY"};

std::string ResultPage(const std::vector<std::string>& links) {
    std::string page = "<html><head><title>results</title></head>\n<body>\n";
    for (const std::string& link : links) {
        page += "<p><a href=\"" + link + "\">a result</a></p>\n";
    }
    return page + "</body></html>\n";
}

// The rows of a grid: URL -> the cell texts of that row.
using Rows = std::map<std::string, std::vector<std::string>>;

Rows GridRows(const DomainGrid* grid) {
    Rows rows;
    const DomainTableModel* model = grid->Model();
    for (int row = 0; row < model->rowCount(); ++row) {
        std::vector<std::string> cells;
        for (int column = 0; column < model->columnCount(); ++column) {
            cells.push_back(model->CellText(row, column));
        }
        rows[cells[0]] = cells;
    }
    return rows;
}

// QStrings, so that a failed comparison prints both sides.
QStringList Urls(const DomainGrid* grid) {
    QStringList urls;
    for (const auto& [url, cells] : GridRows(grid)) {
        urls.append(QString::fromStdString(url));
    }
    return urls;
}

QString Cell(const DomainGrid* grid, const std::string& url, int column) {
    const Rows rows = GridRows(grid);
    const auto it = rows.find(url);
    return it == rows.end() ? QStringLiteral("<no row>")
                            : QString::fromStdString(it->second[column]);
}

template <typename T>
T* Child(QWidget* page, const char* name) {
    auto* child = page->findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr) {
        qWarning("no control %s", name);
    }
    return child;
}

void Click(QWidget* page, const char* name) {
    auto* button = Child<QPushButton>(page, name);
    QVERIFY2(button != nullptr, name);
    button->click();
}

// Checks exactly the boxes of `page` named in `names`.
void CheckOnly(QWidget* page, const QStringList& names) {
    for (QCheckBox* box : page->findChildren<QCheckBox*>()) {
        box->setChecked(names.contains(box->objectName()));
    }
    for (const QString& name : names) {
        QVERIFY2(page->findChild<QCheckBox*>(name) != nullptr, qPrintable(name));
    }
}

}  // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void keywordToMonitoringThroughTheWizard();

  private:
    // What the fake web answers for `target`, the whole address without "http://".
    void Answer(const std::string& target, httplib::Response& res);
    std::vector<std::string> Requests();
    bool BatchDone();

    std::unique_ptr<WindowFixture> m_fixture;
    std::unique_ptr<MainWindow> m_window;
    WizardWindow* m_pWizard = nullptr;
    std::unique_ptr<FakeServer> m_web;
    std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::map<std::string, std::string> m_savedEnv;
    int m_savedTimeout = 0;
};

void TestEndToEnd::Answer(const std::string& target, httplib::Response& res) {
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(target);
    }
    const auto has = [&target](const char* text) { return target.find(text) != std::string::npos; };
    std::string body;
    if (has("search-msn.test/")) {
        body = has("q=lapsed+shops") ? ResultPage({"http://www.keep-one.com/index.html",
                                                   "http://www.gone.net/", "http://www.dead.com/a"})
                                     : ResultPage({});
    } else if (has("search-yahoo.test/")) {
        body = has("p=lapsed+shops")
                   ? ResultPage({"http://www.keep-two.com/", "http://www.dead.com/b"})
                   : ResultPage({});
    } else if (has("links-msn.test/")) {
        body = "<html><body>Results: " + std::string(has("keep-one") ? "120" : "7") +
               " pages</body></html>";
    } else if (has("registrar.test/domains/Register.asp")) {
        // The page offers the name for sale only for keep-one.com.
        body = has("SLD=keep-one")
                   ? "<html><body><input name=\"d\" value=\"keep-one.com\"></body></html>"
                   : "<html><body>That name is taken.</body></html>";
    } else if (has("www.keep-one.com/") || has("www.keep-two.com/")) {
        body = "<html><body>a live site</body></html>";
    } else {
        res.status = 404;
        res.set_content("<html><body>not here</body></html>", "text/html");
        return;
    }
    res.set_content(body, "text/html");
}

std::vector<std::string> TestEndToEnd::Requests() {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

bool TestEndToEnd::BatchDone() {
    return !m_fixture->Doc().IsBusy() && m_fixture->Doc().LiveJobs() == 0;
}

void TestEndToEnd::init() {
    for (const char* name : kProxyVariables) {
        if (const char* value = std::getenv(name)) {
            m_savedEnv[name] = value;
        }
        unsetenv(name);
    }
    m_savedTimeout = SettingTimeout();
    SetSettingTimeout(5);

    m_web = std::make_unique<FakeServer>(16);
    // Requests through the proxy carry the whole address; direct ones only the path.
    m_web->Get("(.*)", [this](const httplib::Request& req, httplib::Response& res) {
        std::string target = req.target;
        if (target.rfind("http://", 0) == 0) {
            target = target.substr(7);
        } else {
            target = req.get_header_value("Host") + target;
        }
        Answer(target, res);
    });
    m_web->Start();
    setenv("http_proxy", m_web->Url("").c_str(), 1);

    m_fixture = std::make_unique<WindowFixture>();
    QVERIFY(m_fixture->Ok());
    ServicesConfig services = TestServices();
    services.RegistrarBase = "http://registrar.test/";
    m_fixture->Doc().SetServices(services);
    MessageBox::SetTestAnswer(QMessageBox::Ok);
    m_window = std::make_unique<MainWindow>(m_fixture->Doc(), m_fixture->FrontEnd());
    m_window->ShowWizard();
    m_pWizard = m_window->findChild<WizardWindow*>();
    QVERIFY(m_pWizard != nullptr);
}

void TestEndToEnd::cleanup() {
    if (m_fixture && m_fixture->Ok()) {
        QVERIFY(m_fixture->Doc().StopAndWait(std::chrono::seconds(10)));
    }
    MessageBox::SetTestAnswer(QMessageBox::NoButton);
    m_window.reset();
    m_fixture.reset();
    m_web.reset();
    unsetenv("http_proxy");
    for (const auto& [name, value] : m_savedEnv) {
        setenv(name.c_str(), value.c_str(), 1);
    }
    m_savedEnv.clear();
    SetSettingTimeout(m_savedTimeout);
}

void TestEndToEnd::keywordToMonitoringThroughTheWizard() {
    CVexmoorDoc& doc = m_fixture->Doc();
    DomainGrid* evaluation = m_window->EvaluationGrid();
    DomainGrid* monitoring = m_window->MonitoringGrid();
    auto* search = m_pWizard->findChild<PageSearch*>();
    auto* filter = m_pWizard->findChild<PageFilter*>();
    auto* popular = m_pWizard->findChild<PagePopular*>();
    auto* manage = m_pWizard->findChild<PageManage*>();
    QVERIFY(search != nullptr && filter != nullptr && popular != nullptr && manage != nullptr);

    // The default database, its evaluation rows cleared from page 4 so that only the search's
    // hosts are left; kept.org stays in monitoring throughout.
    doc.OnNewDocument();
    m_window->ReloadGrids();
    QTRY_COMPARE_WITH_TIMEOUT(Urls(monitoring), QStringList{"kept.org"}, kGridMs);
    QTRY_COMPARE_WITH_TIMEOUT(evaluation->Model()->rowCount(), 2, kGridMs);
    Click(manage, "deleteAll");
    QTRY_COMPARE_WITH_TIMEOUT(evaluation->Model()->rowCount(), 0, kGridMs);

    CDomainDatabase* db = doc.DomainDB();
    QCOMPARE(db->ExecuteSQL("UPDATE [Engines] SET Site='search-msn.test', "
                            "Query='http://search-msn.test/s?q=!K', QueryNext='', "
                            "QueryLinkTo='http://links-msn.test/l?q=!K', SearchFor='Results: ', "
                            "SearchForNum=1, LinkToResPos=0 WHERE Name='MSN'"),
             0);
    QCOMPARE(db->ExecuteSQL("UPDATE [Engines] SET Site='search-yahoo.test', "
                            "Query='http://search-yahoo.test/f?p=!K', QueryNext='' "
                            "WHERE Name='Yahoo'"),
             0);
    QCOMPARE(db->LoadEngines(), 0);
    const int boxesBefore = MessageBox::ShownCount();

    // ---- 1. Find Domains: the keyword on MSN and Yahoo.
    Child<QLineEdit>(search, "keyword")->setText(QStringLiteral("lapsed shops"));
    CheckOnly(search, {"engineMsn", "engineYahoo"});
    Click(search, "findNow");
    QTRY_VERIFY_WITH_TIMEOUT(BatchDone(), kBatchMs);
    QTRY_COMPARE_WITH_TIMEOUT(
        Urls(evaluation),
        (QStringList{"www.dead.com", "www.gone.net", "www.keep-one.com", "www.keep-two.com"}),
        kGridMs);
    QCOMPARE(Urls(monitoring), QStringList{"kept.org"});
    // Nothing has been measured yet.
    QCOMPARE(Cell(evaluation, "www.keep-one.com", kMsnColumn), QStringLiteral("?"));
    QCOMPARE(Cell(evaluation, "www.keep-one.com", kRegAvailableColumn), QStringLiteral("?"));

    // ---- 2. Filter: .com only, and sites that answer "file not found" go.
    CheckOnly(filter, {"zonecom", "state4"});
    Click(filter, "execute");
    QTRY_VERIFY_WITH_TIMEOUT(BatchDone(), kBatchMs);
    QTRY_COMPARE_WITH_TIMEOUT(Urls(evaluation),
                              (QStringList{"www.keep-one.com", "www.keep-two.com"}), kGridMs);
    QCOMPARE(Urls(monitoring), QStringList{"kept.org"});

    // ---- 3. Link Popularity on MSN alone, every row.
    CheckOnly(popular, {"engineMSN"});
    Child<QRadioButton>(popular, "scope0")->click();
    Click(popular, "execute");
    QTRY_VERIFY_WITH_TIMEOUT(BatchDone(), kBatchMs);
    QTRY_COMPARE_WITH_TIMEOUT(Cell(evaluation, "www.keep-one.com", kMsnColumn),
                              QStringLiteral("120"), kGridMs);
    QTRY_COMPARE_WITH_TIMEOUT(Cell(evaluation, "www.keep-two.com", kMsnColumn), QStringLiteral("7"),
                              kGridMs);
    // The total is the sum of the measured engine columns: the six not asked add nothing.
    QCOMPARE(Cell(evaluation, "www.keep-one.com", kTotalColumn), QStringLiteral("120"));
    QCOMPARE(Cell(evaluation, "www.keep-two.com", kTotalColumn), QStringLiteral("7"));
    // Yahoo was not asked.
    QCOMPARE(Cell(evaluation, "www.keep-one.com", kYahooColumn), QStringLiteral("?"));
    QCOMPARE(Urls(monitoring), QStringList{"kept.org"});

    // ---- 4. Registration check, then everything left goes to monitoring.
    Click(manage, "registrationCheck");
    QTRY_VERIFY_WITH_TIMEOUT(BatchDone(), kBatchMs);
    QTRY_COMPARE_WITH_TIMEOUT(Cell(evaluation, "www.keep-one.com", kRegAvailableColumn),
                              QStringLiteral("Yes"), kGridMs);
    QTRY_COMPARE_WITH_TIMEOUT(Cell(evaluation, "www.keep-two.com", kRegAvailableColumn),
                              QStringLiteral("No"), kGridMs);

    Click(manage, "addAll");
    QTRY_COMPARE_WITH_TIMEOUT(evaluation->Model()->rowCount(), 0, kGridMs);
    QTRY_COMPARE_WITH_TIMEOUT(Urls(monitoring),
                              (QStringList{"kept.org", "www.keep-one.com", "www.keep-two.com"}),
                              kGridMs);
    QCOMPARE(Cell(monitoring, "www.keep-one.com", kMsnColumn), QStringLiteral("120"));
    QCOMPARE(Cell(monitoring, "www.keep-one.com", kTotalColumn), QStringLiteral("120"));
    QCOMPARE(Cell(monitoring, "www.keep-one.com", kRegAvailableColumn), QStringLiteral("Yes"));
    QCOMPARE(Cell(monitoring, "www.keep-two.com", kMsnColumn), QStringLiteral("7"));
    QCOMPARE(Cell(monitoring, "www.keep-two.com", kRegAvailableColumn), QStringLiteral("No"));

    // Every step went through the fake web, and none of them needed a message box.
    const std::vector<std::string> requests = Requests();
    const auto asked = [&requests](const std::string& prefix) {
        int n = 0;
        for (const std::string& request : requests) {
            n += request.rfind(prefix, 0) == 0 ? 1 : 0;
        }
        return n;
    };
    QCOMPARE(asked("search-msn.test/"), 1);
    QCOMPARE(asked("search-yahoo.test/"), 1);
    QVERIFY(asked("www.dead.com/") >= 1);
    QCOMPARE(asked("links-msn.test/"), 2);
    QCOMPARE(asked("registrar.test/"), 2);
    // The one question on the way: the filter's EXECUTE! asked before it deleted.
    QCOMPARE(MessageBox::ShownCount(), boxesBefore + 1);
}

QTEST_MAIN(TestEndToEnd)
#include "TestEndToEnd.moc"
