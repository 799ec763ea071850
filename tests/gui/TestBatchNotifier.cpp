// The desktop notification at the end of a batch, sent over a private session bus (a
// dbus-daemon of the test's own) to a stand-in notification service in this process: sent
// when the window is not active, not when it is, and saying what the batch found.

#include <QDBusConnection>
#include <QProcess>
#include <QTest>
#include <memory>

#include "SeededInstall.h"
#include "WindowFixture.h"
#include "db/CDomainDatabase.h"
#include "ui/BatchNotifier.h"
#include "ui/DesktopNotifier.h"

// org.freedesktop.Notifications as a desktop offers it, keeping what it is asked to show.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

  public:
    // Holds the arguments of one Notify call, in the order the calls arrived.
    struct Shown {
        QString app;
        QString icon;
        QString summary;
        QString body;
        QString desktopEntry;
    };
    QList<Shown> shown;

  public slots:
    // The returned id is the list size after appending, so the first call returns 1 and the second
    // 2. Of the hints, only desktop-entry is kept, as an empty string when it is absent.
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints,
                int timeout) {
        Q_UNUSED(replaces);
        Q_UNUSED(actions);
        Q_UNUSED(timeout);
        shown.append(
            {app, icon, summary, body, hints.value(QStringLiteral("desktop-entry")).toString()});
        return static_cast<uint>(shown.size());
    }
};

// The bus daemon and the fake service last for the whole test case; each test function gets a
// fresh window fixture.
class TestBatchNotifier : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void BodySaysWhatTheBatchFound();
    void NotifierReachesTheService();
    void BatchEndingBehindOtherWindowsIsNotified();
    void BatchEndingInTheActiveWindowIsNot();

  private:
    // One batch as the front end reports it: progress, rows written, the end message.
    void RunBatch(const std::vector<std::string>& rows, bool stop = false);

    QProcess m_daemon;
    FakeNotifications m_service;
    std::unique_ptr<WindowFixture> m_fixture;
};

void TestBatchNotifier::initTestCase() {
    // --print-address=1 writes the new bus's address as one line on stdout. --nofork keeps the
    // daemon as this child, so kill() in cleanupTestCase stops it.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"),
                    QStringLiteral("--print-address=1")});
    QVERIFY2(m_daemon.waitForStarted(5000), "dbus-daemon (package dbus-daemon) cannot start");
    // The address is read only after a full line is available.
    QTRY_VERIFY_WITH_TIMEOUT(m_daemon.canReadLine(), 5000);
    const QString address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    // The window's notifier opens the session bus on first use: this one.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    // A separately named connection plays the service, so it can be disconnected by that name at
    // the end.
    QDBusConnection service = QDBusConnection::connectToBus(address, QStringLiteral("service"));
    QVERIFY(service.isConnected());
    QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &m_service,
                                   QDBusConnection::ExportAllSlots));
    // Claiming the well-known name routes notification calls on this bus to m_service.
    QVERIFY(service.registerService(QStringLiteral("org.freedesktop.Notifications")));
}

void TestBatchNotifier::cleanupTestCase() {
    QDBusConnection::disconnectFromBus(QStringLiteral("service"));
    m_daemon.kill();
    m_daemon.waitForFinished(5000);
}

void TestBatchNotifier::init() {
    // Each test counts only the notifications that it caused itself.
    m_service.shown.clear();
    m_fixture = std::make_unique<WindowFixture>();
    QVERIFY(m_fixture->Ok());
    QVERIFY(m_fixture->OpenDefault());
}

void TestBatchNotifier::cleanup() {
    m_fixture.reset();
}

// Rows are written between the 40 % text and the 0 % text, as a running batch would write them.
// When stop is set, the stop text comes before the 0 % text.
void TestBatchNotifier::RunBatch(const std::vector<std::string>& rows, bool stop) {
    QtFrontEnd& frontEnd = m_fixture->FrontEnd();
    emit frontEnd.progressTextChanged(QStringLiteral(" Progress: 40 %"));
    QVERIFY(SeedDatabase(m_fixture->Doc().DomainDB()->DatabasePath(), rows));
    if (stop) {
        emit frontEnd.progressTextChanged(QStringLiteral(" Progress: stoped "));
    }
    emit frontEnd.progressTextChanged(QStringLiteral(" Progress: 0 %"));
    emit frontEnd.flushRequested();
}

void TestBatchNotifier::BodySaysWhatTheBatchFound() {
    struct Case {
        int before;
        int after;
        int monitored;
        QString body;
    };
    // 2→5 gives "Found 3 new domains"; 4→5 gives the singular "domain"; 5→1 gives "Removed 4" and
    // "1 domain"; equal counts give "No new domains"; a before of -1 leaves out the first clause.
    const QList<Case> cases{
        {2, 5, 1,
         QStringLiteral(
             "Found 3 new domains: 5 domains in Domain Evaluation, 1 under monitoring.")},
        {4, 5, 0,
         QStringLiteral("Found 1 new domain: 5 domains in Domain Evaluation, 0 under monitoring.")},
        {5, 1, 2,
         QStringLiteral("Removed 4 domains: 1 domain in Domain Evaluation, 2 under monitoring.")},
        {3, 3, 7,
         QStringLiteral("No new domains: 3 domains in Domain Evaluation, 7 under monitoring.")},
        {-1, 3, 7, QStringLiteral("3 domains in Domain Evaluation, 7 under monitoring.")},
    };
    for (const Case& c : cases) {
        QCOMPARE(BatchNoticeBody(c.before, c.after, c.monitored), c.body);
    }
    QCOMPARE(BatchNoticeSummary(false), QStringLiteral("Kestrova: batch finished"));
    QCOMPARE(BatchNoticeSummary(true), QStringLiteral("Kestrova: batch stopped"));
}

void TestBatchNotifier::NotifierReachesTheService() {
    DesktopNotifier notifier;
    QVERIFY(notifier.Notify(QStringLiteral("title"), QStringLiteral("text")));
    // Delivery over D-Bus is asynchronous, so QTRY_COMPARE keeps processing events until the
    // service's slot has run.
    QTRY_COMPARE(m_service.shown.size(), 1);
    const FakeNotifications::Shown& shown = m_service.shown.front();
    QCOMPARE(shown.app, QStringLiteral("Kestrova"));
    QCOMPARE(shown.icon, QStringLiteral("kestrova"));
    QCOMPARE(shown.summary, QStringLiteral("title"));
    QCOMPARE(shown.body, QStringLiteral("text"));
    QCOMPARE(shown.desktopEntry, QStringLiteral("org.kestrova.Kestrova"));

    // No bus: nothing sent, nothing waited for.
    QVERIFY(!DesktopNotifier(QDBusConnection(QStringLiteral("none"))).Notify({}, {}));
}

void TestBatchNotifier::BatchEndingBehindOtherWindowsIsNotified() {
    // Never shown, so never the active window. Temp holds 2 rows, Main 1.
    RunBatch({"INSERT INTO [Temp] (URL) VALUES ('a.com'), ('b.com'), ('c.com')"});
    QTRY_COMPARE(m_service.shown.size(), 1);
    QCOMPARE(m_service.shown.front().summary, QStringLiteral("Kestrova: batch finished"));
    QCOMPARE(
        m_service.shown.front().body,
        QStringLiteral("Found 3 new domains: 5 domains in Domain Evaluation, 1 under monitoring."));

    // Deleting one row leaves 4 of 5, so 1 domain is reported removed; stop=true makes the summary
    // say the batch stopped.
    RunBatch({"DELETE FROM [Temp] WHERE URL='a.com'"}, true);
    QTRY_COMPARE(m_service.shown.size(), 2);
    QCOMPARE(m_service.shown.back().summary, QStringLiteral("Kestrova: batch stopped"));
    QCOMPARE(
        m_service.shown.back().body,
        QStringLiteral("Removed 1 domain: 4 domains in Domain Evaluation, 1 under monitoring."));
}

void TestBatchNotifier::BatchEndingInTheActiveWindowIsNot() {
    MainWindow& window = m_fixture->Window();
    window.show();
    window.activateWindow();
    // Fails the test if the window never becomes active, since the check below means nothing
    // otherwise.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    RunBatch({"INSERT INTO [Temp] (URL) VALUES ('a.com')"});
    // A notification sent in error would arrive within this time, as the ones above do.
    QTest::qWait(300);
    // The active window got no notification, while the same batch behind other windows did.
    QCOMPARE(m_service.shown.size(), 0);
}

// The .moc include below is needed because both Q_OBJECT classes are declared in this .cpp file.
QTEST_MAIN(TestBatchNotifier)
#include "TestBatchNotifier.moc"
