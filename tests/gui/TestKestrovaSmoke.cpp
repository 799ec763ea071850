// The real program, started offscreen with its configuration and data folders in a temporary
// directory, run to a normal exit or to one of its start-up errors.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "GuiTestFolder.h"
#include "SqlRows.h"

namespace {

// Bounds both the wait for the child to start and the wait after a kill when a run overran.
constexpr int kStartTimeoutMs = 10000;
// Limit for a whole run, and in the signal test for each single wait for more standard-error
// output.
constexpr int kRunTimeoutMs = 60000;

}  // namespace

// Each test function, and each data row, starts the built program (the KESTROVA_BINARY macro names
// it) as a child process inside a fresh temporary directory, so no state carries from one case
// into the next.
class TestKestrovaSmoke : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void firstRunLaysOutTheFolderAndExitsCleanly();
    void startsWithADatabaseArgument_data();
    void startsWithADatabaseArgument();
    void refusesToStart_data();
    void refusesToStart();
    void aSignalEndsItCleanlyKeepingTheRowsUnderEvaluation_data();
    void aSignalEndsItCleanlyKeepingTheRowsUnderEvaluation();

  private:
    // The defaults of -1 and CrashExit stay when the child never started or had to be killed, so
    // any check for NormalExit and exit code 0 fails on those paths.
    struct Run {
        int exitCode = -1;
        QProcess::ExitStatus status = QProcess::CrashExit;
        QString errors;
    };
    // Hands quitAfterMs to the child in KESTROVA_QUIT_AFTER_MS (300 unless a caller gives another
    // value) and returns the exit code, the exit status and the captured standard error.
    Run RunKestrova(const QStringList& arguments, int quitAfterMs = 300);
    // Offscreen, with its home and XDG folders in the test's folder.
    QProcessEnvironment Environment() const;
    // The folder the tests expect under the data/ folder that Environment sets as XDG_DATA_HOME.
    QString InstallFolder() const { return m_dir->filePath(QStringLiteral("data/Kestrova")); }
    // The file the tests expect under the config/ folder that Environment sets as XDG_CONFIG_HOME.
    QString ConfigFile() const {
        return m_dir->filePath(QStringLiteral("config/Harrowfield/Vexmoor.conf"));
    }

    // Made anew in init and destroyed in cleanup, which deletes every file a case wrote.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// The runtime folder gets owner-only permissions because Qt checks that XDG_RUNTIME_DIR is private
// to its owner and warns on standard error otherwise. Such a warning would break refusesToStart,
// which requires exactly one line on standard error.
void TestKestrovaSmoke::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("runtime")));
    QFile::setPermissions(m_dir->filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestKestrovaSmoke::cleanup() {
    m_dir.reset();
}

// Starts from the system environment so PATH and the other variables are kept, and overrides only
// the display platform and the user folders.
QProcessEnvironment TestKestrovaSmoke::Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), m_dir->path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir->filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir->filePath(QStringLiteral("runtime")));
    return env;
}

TestKestrovaSmoke::Run TestKestrovaSmoke::RunKestrova(const QStringList& arguments,
                                                      int quitAfterMs) {
    QProcessEnvironment env = Environment();
    env.insert(QStringLiteral("KESTROVA_QUIT_AFTER_MS"), QString::number(quitAfterMs));

    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(m_dir->path());
    // Arguments go straight to the program, with no shell, so paths that contain spaces need no
    // quoting.
    process.start(QStringLiteral(KESTROVA_BINARY), arguments);
    Run run;
    // On a failed start only the error string is filled in, and exitCode and status keep their
    // failing defaults.
    if (!process.waitForStarted(kStartTimeoutMs)) {
        run.errors = process.errorString();
        return run;
    }
    // After a kill it waits again so the child is reaped before the QProcess goes out of scope.
    // Standard error is then left unread and replaced by a fixed message.
    if (!process.waitForFinished(kRunTimeoutMs)) {
        process.kill();
        process.waitForFinished(kStartTimeoutMs);
        run.errors = QStringLiteral("did not exit in time");
        return run;
    }
    run.exitCode = process.exitCode();
    run.status = process.exitStatus();
    // Only standard error is kept. Standard output is never read.
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

void TestKestrovaSmoke::firstRunLaysOutTheFolderAndExitsCleanly() {
    const Run run = RunKestrova({});
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);

    QFile config(ConfigFile());
    QVERIFY(config.open(QIODevice::ReadOnly));
    // The config file must record the install folder as InstallPath, because the second run finds
    // the folder through that entry.
    QVERIFY(config.readAll().contains("InstallPath=" + InstallFolder().toUtf8()));
    QVERIFY(QFileInfo::exists(InstallFolder() + QStringLiteral("/DB/Vexmoor.mdb")));
    // The exact size of 332 bytes is checked again in startsWithADatabaseArgument, so both start
    // paths must write the same file.
    QCOMPARE(QFileInfo(InstallFolder() + QStringLiteral("/sets.dat")).size(), 332);

    QFile log(InstallFolder() + QStringLiteral("/log.dat"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    // Each run opens the log with a line of dashes.
    QVERIFY(log.readAll().startsWith("----------------------------------------"));

    // The second run finds the folder through the config file and adds one start-of-run line.
    QCOMPARE(RunKestrova({}).exitCode, 0);
    // The handle opened before the second run is rewound and read again. A count of two means one
    // separator per run and no rewrite of the file.
    log.seek(0);
    QCOMPARE(log.readAll().count("----------------------------------------"), 2);
}

void TestKestrovaSmoke::startsWithADatabaseArgument_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("warning");
    QTest::newRow("database file") << true << QString();
    QTest::newRow("missing file") << false << QStringLiteral("could not be opened as a database");
}

void TestKestrovaSmoke::startsWithADatabaseArgument() {
    QFETCH(bool, exists);
    QFETCH(QString, warning);
    // The database lies outside the install folder. In the "missing file" row it is never created.
    const QString database = m_dir->filePath(QStringLiteral("chosen.mdb"));
    if (exists) {
        QVERIFY(CopyTemplateDatabase(database));
    }
    const Run run = RunKestrova({database});
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
    // Only lines that contain "kestrova: " count, so Qt's own messages do not affect the result.
    // For an empty standard error, split gives one empty string, filter drops it and join gives an
    // empty string.
    const QString ourLines = run.errors.split(QLatin1Char('\n'))
                                 .filter(QStringLiteral("kestrova: "))
                                 .join(QLatin1Char('\n'));
    if (warning.isEmpty()) {
        QVERIFY2(ourLines.isEmpty(), qPrintable(ourLines));
    } else {
        QVERIFY2(ourLines.contains(database) && ourLines.contains(warning), qPrintable(ourLines));
        // No newline in the joined text means exactly one of the program's lines.
        QCOMPARE(ourLines.count(QLatin1Char('\n')), 0);
    }
    // A database argument still lays out the install folder.
    QCOMPARE(QFileInfo(InstallFolder() + QStringLiteral("/sets.dat")).size(), 332);
}

void TestKestrovaSmoke::refusesToStart_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("missingFolder");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // For a missing folder only the "kestrova: " prefix and exit code 1 are fixed. Two arguments
    // must give exit code 2 and the usage text.
    QTest::newRow("config names a missing folder")
        << QStringList() << true << 1 << QStringLiteral("kestrova: ");
    QTest::newRow("two arguments") << QStringList{QStringLiteral("a.mdb"), QStringLiteral("b.mdb")}
                                   << false << 2 << QStringLiteral("usage: kestrova");
}

void TestKestrovaSmoke::refusesToStart() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, missingFolder);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    // The config is written before the run so that it names a folder, "gone", that does not exist.
    if (missingFolder) {
        QVERIFY(QDir().mkpath(QFileInfo(ConfigFile()).absolutePath()));
        QFile config(ConfigFile());
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("InstallPath=" + m_dir->filePath(QStringLiteral("gone")).toUtf8() + "\n");
        config.close();
    }
    const Run run = RunKestrova(arguments);
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, exitCode);
    // Standard error must be exactly one line that ends in a newline.
    QVERIFY2(run.errors.startsWith(message), qPrintable(run.errors));
    QVERIFY2(run.errors.endsWith(QLatin1Char('\n')) && run.errors.count(QLatin1Char('\n')) == 1,
             qPrintable(run.errors));
    // Nothing was laid out or written.
    QVERIFY(!QFileInfo::exists(InstallFolder()));
    // The program must not create the folder that the config names.
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("gone"))));
}

void TestKestrovaSmoke::aSignalEndsItCleanlyKeepingTheRowsUnderEvaluation_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TestKestrovaSmoke::aSignalEndsItCleanlyKeepingTheRowsUnderEvaluation() {
    QFETCH(int, signal);
    const QString database = m_dir->filePath(QStringLiteral("chosen.mdb"));
    QVERIFY(CopyTemplateDatabase(database));
    // One row is put under evaluation before the start, and it is checked again after the signal.
    SqlRows(database.toStdString(), "INSERT INTO Temp (URL) VALUES ('www.kept.com')");

    QProcessEnvironment env = Environment();
    env.insert(QStringLiteral("KESTROVA_REPORT_SHOWN"), QStringLiteral("1"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(m_dir->path());
    // With standard error as the read channel, waitForReadyRead wakes on its output.
    process.setReadChannel(QProcess::StandardError);
    process.start(QStringLiteral(KESTROVA_BINARY), {database});
    QVERIFY(process.waitForStarted(kStartTimeoutMs));
    QByteArray errors;
    // The loop ends when "window shown" has arrived, or when a wait of up to kRunTimeoutMs passes
    // with no new output. The signal is sent only once the window is up.
    while (!errors.contains("window shown") && process.waitForReadyRead(kRunTimeoutMs)) {
        errors += process.readAllStandardError();
    }
    QVERIFY2(errors.contains("window shown"), errors.constData());
    ::kill(static_cast<pid_t>(process.processId()), signal);
    if (!process.waitForFinished(kRunTimeoutMs)) {
        process.kill();
        QFAIL("did not exit after the signal");
    }
    // Each signal must end the program with a normal exit and exit code 0.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    // Nobody was asked whether to discard them: the rows stay for the next start.
    QCOMPARE(SqlRows(database.toStdString(), "SELECT URL FROM Temp"),
             std::vector<std::string>{"www.kept.com"});
}

// QTEST_MAIN supplies main. The moc include is needed because the Q_OBJECT class is defined in
// this .cpp file.
QTEST_MAIN(TestKestrovaSmoke)
#include "TestKestrovaSmoke.moc"
