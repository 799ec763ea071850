// Tools > Export Domain Evaluation / Export Domain Monitoring: the Save As dialog, the CSV
// file it writes, what the user is told when it cannot be written, and the wizard kept out of
// the way of the dialog.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTest>
#include <memory>

#include "WindowFixture.h"
#include "db/CDomainDatabase.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"

namespace {

// Header row of every export: the 16 grid columns in grid order, ended with CRLF like each data
// row.
const QByteArray kHeader =
    "URL,MSN,Google,AOL,Altavista,Hotbot,AllTheWeb,Alexa,Total,Yahoo,DMOZ,LookSmart,"
    "RegAvailable,ExpiryDate,Monitoring,Notes\r\n";

// A file that cannot be opened reads as an empty array, so a missing export fails the comparison
// instead of stopping the test.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Counts the hide and show events of a widget.
class VisibilityLog : public QObject {
  public:
    QStringList events;

  protected:
    // Records hide and show events in order. It returns the base filter's answer, so the events
    // still reach the wizard.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide) {
            events.append(QStringLiteral("hide"));
        } else if (event->type() == QEvent::Show) {
            events.append(QStringLiteral("show"));
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

class TestExport : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void writesEitherTable_data();
    void writesEitherTable();
    void asksBeforeReplacingAnExistingFile();
    void theOpenDatabaseIsNeverTheTarget();
    void theSecondFileTypeWritesRfc4180();
    void unwritablePlaceIsReported_data();
    void unwritablePlaceIsReported();
    void cancelWritesNothing();
    void withoutADatabaseNothingIsWritten();
    void wizardIsHiddenAroundTheDialog();

  private:
    // Finds a menu action by object name. The tests call trigger() on the result directly, so an
    // action renamed in the window makes them dereference null.
    QAction* Action(const char* name) const {
        return m_fixture->Window().findChild<QAction*>(QString::fromLatin1(name));
    }

    std::unique_ptr<WindowFixture> m_fixture;
};

// Each test gets a new fixture with the default database open, and every message box is answered
// Ok unless a test sets another answer.
void TestExport::init() {
    m_fixture = std::make_unique<WindowFixture>();
    QVERIFY(m_fixture->Ok());
    QVERIFY(m_fixture->OpenDefault());
    MessageBox::SetTestAnswer(QMessageBox::Ok);
}

void TestExport::cleanup() {
    // Both canned answers are cleared so that no later test inherits a file name, a filter index
    // or a button.
    FileDialog::ClearTestAnswer();
    MessageBox::SetTestAnswer(QMessageBox::NoButton);
    m_fixture.reset();
}

void TestExport::writesEitherTable_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArray>("rows");
    // Unmeasured counts are written as -1, an empty date and note as one blank.
    QTest::newRow("Domain Evaluation")
        << QStringLiteral("actionExportEvaluation")
        << QByteArray(
               "plain.com, 3, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  , No,  \r\n"
               "second.net, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  , No,  \r\n");
    QTest::newRow("Domain Monitoring")
        << QStringLiteral("actionExportMonitoring")
        << QByteArray("kept.org, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  , Yes,  \r\n");
}

void TestExport::writesEitherTable() {
    QFETCH(QString, action);
    QFETCH(QByteArray, rows);
    const QString path = m_fixture->Path(QStringLiteral("out.csv"));
    const int boxes = MessageBox::ShownCount();
    FileDialog::SetTestAnswer(path);
    // The file is read as soon as trigger() returns, so the dialog, the write and any question
    // must all finish within the action.
    Action(qPrintable(action))->trigger();
    QCOMPARE(FileDialog::LastCaption(), QStringLiteral("Save As"));
    QCOMPARE(ReadAll(path), kHeader + rows);
    // A successful export shows no message box.
    QCOMPARE(MessageBox::ShownCount(), boxes);
}

void TestExport::asksBeforeReplacingAnExistingFile() {
    const QString path = m_fixture->Path(QStringLiteral("old.csv"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // 5000 marker bytes, so that any partial write or truncation would show in the comparison.
    old.write(QByteArray(5000, '#'));
    old.close();
    FileDialog::SetTestAnswer(path);
    // Answering No to the "already exists" question must leave the old file byte for byte.
    MessageBox::SetTestAnswer(QMessageBox::No);
    Action("actionExportMonitoring")->trigger();
    QVERIFY2(MessageBox::LastText().contains(QStringLiteral("already exists")),
             qPrintable(MessageBox::LastText()));
    QCOMPARE(ReadAll(path), QByteArray(5000, '#'));

    // Answering Yes replaces the whole file: it starts with the header and none of the 5000
    // markers are left, so the old file was not just overwritten from the start.
    MessageBox::SetTestAnswer(QMessageBox::Yes);
    Action("actionExportMonitoring")->trigger();
    QVERIFY(ReadAll(path).startsWith(kHeader));
    QVERIFY(!ReadAll(path).contains('#'));
}

void TestExport::theOpenDatabaseIsNeverTheTarget() {
    const QString database = QString::fromStdString(m_fixture->Doc().DomainDB()->DatabasePath());
    const QByteArray before = ReadAll(database);
    // Even with Yes ready for a replace question, the export must refuse the open database's own
    // path. The file still starts with the 16-byte SQLite header, and Temp still has its 2 rows.
    FileDialog::SetTestAnswer(database);
    MessageBox::SetTestAnswer(QMessageBox::Yes);  // replace it, says the user
    Action("actionExportEvaluation")->trigger();
    QVERIFY2(MessageBox::LastText().contains(QStringLiteral("is a database")),
             qPrintable(MessageBox::LastText()));
    QVERIFY(ReadAll(database).startsWith(QByteArray("SQLite format 3\0", 16)));
    QCOMPARE(m_fixture->Doc().DomainDB()->CountRows("Temp"), 2);
}

void TestExport::theSecondFileTypeWritesRfc4180() {
    const QString path = m_fixture->Path(QStringLiteral("sheet.csv"));
    FileDialog::SetTestAnswer(path);
    // Filter index 1 picks the second file type. That type writes no space after commas and quotes
    // a blank field as " ".
    FileDialog::SetTestFilterIndex(1);
    Action("actionExportMonitoring")->trigger();
    QCOMPARE(ReadAll(path),
             kHeader + "kept.org,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,\" \",Yes,\" \"\r\n");
}

void TestExport::unwritablePlaceIsReported_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("folder that does not exist") << QStringLiteral("no-such-folder/out.csv");
    // "DB" is a name that already exists as a folder under the fixture path, so opening it as a
    // file fails.
    QTest::newRow("a folder, not a file") << QStringLiteral("DB");
}

void TestExport::unwritablePlaceIsReported() {
    QFETCH(QString, name);
    const QString path = m_fixture->Path(name);
    const int boxes = MessageBox::ShownCount();
    FileDialog::SetTestAnswer(path);
    Action("actionExportEvaluation")->trigger();
    // Exactly one box is shown, and its text names both the failure and the chosen path.
    QCOMPARE(MessageBox::ShownCount(), boxes + 1);
    QVERIFY2(MessageBox::LastText().contains(QStringLiteral("failed")) &&
                 MessageBox::LastText().contains(path),
             qPrintable(MessageBox::LastText()));
    // The database is untouched by the failure.
    QCOMPARE(m_fixture->Doc().DomainDB()->CountRows("Temp"), 2);
}

void TestExport::cancelWritesNothing() {
    const int boxes = MessageBox::ShownCount();
    const QStringList before = QDir(m_fixture->Path(QString())).entryList(QDir::Files);
    // An empty answer means the dialog was cancelled: no new file appears in the folder and no box
    // is shown.
    FileDialog::SetTestAnswer(QString());
    Action("actionExportEvaluation")->trigger();
    QCOMPARE(QDir(m_fixture->Path(QString())).entryList(QDir::Files), before);
    QCOMPARE(MessageBox::ShownCount(), boxes);
}

void TestExport::withoutADatabaseNothingIsWritten() {
    m_fixture->Doc().OnNewDocument();
    // The document is made new and its database then closed. The export must write nothing and say
    // that there is no database.
    m_fixture->Doc().DomainDB()->CloseDatabase();
    const QString path = m_fixture->Path(QStringLiteral("none.csv"));
    FileDialog::SetTestAnswer(path);
    Action("actionExportEvaluation")->trigger();
    QVERIFY(!QFile::exists(path));
    QVERIFY2(MessageBox::LastText().contains(QStringLiteral("No database")),
             qPrintable(MessageBox::LastText()));
}

void TestExport::wizardIsHiddenAroundTheDialog() {
    WizardMainWindow& window = m_fixture->Window();
    // The window must be exposed on screen, or the wizard's hide and show events would not occur.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.ShowWizard();
    auto* wizard = window.findChild<QWidget*>(QStringLiteral("wizard"));
    QVERIFY(wizard && wizard->isVisible());
    VisibilityLog log;
    wizard->installEventFilter(&log);

    // Confirmed and cancelled alike, the wizard steps aside and comes back.
    for (const QString& answer : {m_fixture->Path(QStringLiteral("w.csv")), QString()}) {
        log.events.clear();
        FileDialog::SetTestAnswer(answer);
        Action("actionExportMonitoring")->trigger();
        // Each export, saved or cancelled, gives exactly one hide followed by one show, and leaves
        // the wizard visible.
        QCOMPARE(log.events, (QStringList{QStringLiteral("hide"), QStringLiteral("show")}));
        QVERIFY(wizard->isVisible());
    }

    // A wizard the user had closed stays closed.
    wizard->hide();
    log.events.clear();
    FileDialog::SetTestAnswer(m_fixture->Path(QStringLiteral("w.csv")));
    Action("actionExportMonitoring")->trigger();
    QVERIFY(log.events.isEmpty());
    QVERIFY(!wizard->isVisible());
}

QTEST_MAIN(TestExport)
#include "TestExport.moc"
