// Tools > Link Signals: the store's lists, an import from a file and from a URL on 127.0.0.1,
// Stop and a failed download, without the window waiting for the import.

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>

#include "FakeServer.h"
#include "WindowFixture.h"
#include "db/CDomainDatabase.h"
#include "db/SignalsStore.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/SignalsDialog.h"

namespace {

constexpr int kImportWaitMs = 15000;

QString Fixture(const char* name) {
    return QStringLiteral(KESTROVA_SOURCE_DIR "/tests/fixtures/signals/") +
           QString::fromLatin1(name);
}

std::string FileText(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

template <typename T>
T* Child(QWidget* parent, const char* name) {
    return parent->findChild<T*>(QString::fromLatin1(name));
}

// The rows of the dialog's table, each its cells joined by "|".
QStringList DialogRows(SignalsDialog& dialog) {
    auto* table = Child<QTableWidget>(&dialog, "importsTable");
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column) {
            cells.append(table->item(row, column)->text());
        }
        rows.append(cells.join(QLatin1Char('|')));
    }
    return rows;
}

void ChooseKind(SignalsDialog& dialog, SignalKind kind) {
    auto* combo = Child<QComboBox>(&dialog, "kind");
    combo->setCurrentIndex(combo->findData(static_cast<int>(kind)));
}

}  // namespace

class TestSignalsDialog : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void fileImportFillsTheTableAndTheGridsLookItUp();
    void urlImportStopAndFailure();

  private:
    // Clicks Import and waits, with the event loop running, until the import has ended.
    bool ImportAndWait(SignalsDialog& dialog);
    QString StatusText() const { return m_fixture->Window().statusBar()->currentMessage(); }

    std::unique_ptr<WindowFixture> m_fixture;
};

void TestSignalsDialog::init() {
    m_fixture = std::make_unique<WindowFixture>();
    QVERIFY(m_fixture->Ok());
    MessageBox::SetTestAnswer(QMessageBox::Ok);
}

void TestSignalsDialog::cleanup() {
    FileDialog::ClearTestAnswer();
    MessageBox::SetTestAnswer(QMessageBox::NoButton);
    m_fixture.reset();
}

bool TestSignalsDialog::ImportAndWait(SignalsDialog& dialog) {
    QSignalSpy ended(&dialog, &SignalsDialog::importEnded);
    Child<QPushButton>(&dialog, "import")->click();
    if (!dialog.IsImporting()) {
        return false;
    }
    return ended.wait(kImportWaitMs) || ended.count() > 0;
}

void TestSignalsDialog::fileImportFillsTheTableAndTheGridsLookItUp() {
    QVERIFY(m_fixture->OpenDefault());
    SignalsDialog dialog(m_fixture->Doc(), &m_fixture->Window());
    QVERIFY(DialogRows(dialog).isEmpty());

    // Browse puts the chosen file in the source field.
    FileDialog::SetTestAnswer(Fixture("tranco-top.csv"));
    Child<QPushButton>(&dialog, "browse")->click();
    QCOMPARE(Child<QLineEdit>(&dialog, "source")->text(), Fixture("tranco-top.csv"));
    ChooseKind(dialog, SignalKind::Tranco);
    QSignalSpy imported(&dialog, &SignalsDialog::imported);
    QVERIFY(ImportAndWait(dialog));
    QCOMPARE(imported.count(), 1);
    QCOMPARE(dialog.Outcome(), QStringLiteral("Imported 12 rows as tranco (12 names)."));
    QCOMPARE(StatusText(), dialog.Outcome());

    const QStringList rows = DialogRows(dialog);
    QCOMPARE(rows.size(), 1);
    QVERIFY2(rows[0].startsWith(QStringLiteral("tranco|") + Fixture("tranco-top.csv") + "|"),
             qPrintable(rows[0]));
    QVERIFY2(rows[0].endsWith(QStringLiteral(" UTC|12|0")), qPrintable(rows[0]));
    // The document's store has it at once, for the grids' columns.
    QVERIFY(m_fixture->Doc().DomainDB()->Signals()->ImportOf(SignalKind::Tranco).has_value());

    // Opened from the Tools menu, the dialog shows what the store holds, and leaves the window
    // free to use.
    m_fixture->Window().findChild<QAction*>(QStringLiteral("actionLinkSignals"))->trigger();
    SignalsDialog* opened = nullptr;
    for (SignalsDialog* child : m_fixture->Window().findChildren<SignalsDialog*>()) {
        opened = child != &dialog ? child : opened;
    }
    QVERIFY(opened != nullptr);
    QVERIFY(opened->isVisible());
    QVERIFY(!opened->isModal());
    QCOMPARE(DialogRows(*opened), rows);
    opened->reject();

    // A file that is no list is refused, with a box, and the store keeps what it had.
    const int boxes = MessageBox::ShownCount();
    Child<QLineEdit>(&dialog, "source")->setText(Fixture("README.md"));
    Child<QComboBox>(&dialog, "kind")->setCurrentIndex(0);  // told by the file
    QVERIFY(ImportAndWait(dialog));
    QCOMPARE(MessageBox::ShownCount(), boxes + 1);
    QVERIFY2(dialog.Outcome().startsWith(QStringLiteral("The import failed: ")),
             qPrintable(dialog.Outcome()));
    QCOMPARE(MessageBox::LastText(), dialog.Outcome());
    QCOMPARE(StatusText(), dialog.Outcome());
    QCOMPARE(DialogRows(dialog), rows);
}

void TestSignalsDialog::urlImportStopAndFailure() {
    // A list served whole, one that trickles until it is stopped, and one that is not there.
    const std::string majestic = FileText(Fixture("majestic_million.csv"));
    FakeServer server;
    std::atomic<bool> trickling{false};
    server.Get("/majestic_million.csv",
               [&majestic](const httplib::Request&, httplib::Response& res) {
                   res.set_content(majestic, "text/csv");
               });
    server.Get("/slow/majestic_million.csv",
               [&server, &trickling, &majestic](const httplib::Request&, httplib::Response& res) {
                   res.set_chunked_content_provider(
                       "text/csv", [&server, &trickling, &majestic](std::size_t offset,
                                                                    httplib::DataSink& sink) {
                           trickling = true;
                           // One line at a time, until the client goes or ten seconds pass.
                           if (offset > 0 && !server.Pause(std::chrono::milliseconds(50))) {
                               return false;
                           }
                           const std::string line =
                               offset == 0 ? majestic.substr(0, 200) : std::string("7,7,x.com\n");
                           return offset < 2000000 && sink.write(line.data(), line.size());
                       });
               });
    server.Start();

    SignalsDialog dialog(m_fixture->Doc(), &m_fixture->Window());
    auto* source = Child<QLineEdit>(&dialog, "source");
    source->setText(QString::fromStdString(server.Url("/majestic_million.csv")));
    QVERIFY(ImportAndWait(dialog));
    QCOMPARE(dialog.Outcome(), QStringLiteral("Imported 7 rows as majestic (6 names)."));
    const QStringList rows = DialogRows(dialog);
    QCOMPARE(rows.size(), 1);
    QVERIFY2(rows[0].startsWith(QStringLiteral("majestic|") +
                                QString::fromStdString(server.Url("/majestic_million.csv"))),
             qPrintable(rows[0]));

    // Stop ends a transfer under way: the window went on meanwhile, no box, the store as it was.
    const int boxes = MessageBox::ShownCount();
    source->setText(QString::fromStdString(server.Url("/slow/majestic_million.csv")));
    QSignalSpy ended(&dialog, &SignalsDialog::importEnded);
    Child<QPushButton>(&dialog, "import")->click();
    QVERIFY(dialog.IsImporting());
    QVERIFY(!Child<QPushButton>(&dialog, "import")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(trickling.load(), kImportWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        Child<QLabel>(&dialog, "progressText")->text().startsWith(QStringLiteral("Downloading")),
        kImportWaitMs);
    Child<QPushButton>(&dialog, "stop")->click();
    QVERIFY(ended.wait(kImportWaitMs) || ended.count() > 0);
    QVERIFY2(dialog.Outcome().startsWith(QStringLiteral("Import stopped")),
             qPrintable(dialog.Outcome()));
    QCOMPARE(MessageBox::ShownCount(), boxes);
    QCOMPARE(DialogRows(dialog), rows);
    QVERIFY(Child<QPushButton>(&dialog, "import")->isEnabled());

    // A missing file is a failure shown in a box and the status bar.
    source->setText(QString::fromStdString(server.Url("/gone/majestic_million.csv")));
    QVERIFY(ImportAndWait(dialog));
    QCOMPARE(MessageBox::ShownCount(), boxes + 1);
    QVERIFY2(dialog.Outcome().startsWith(QStringLiteral("The import failed: ")),
             qPrintable(dialog.Outcome()));
    QCOMPARE(StatusText(), dialog.Outcome());

    // Closing while an import runs stops it; the dialog closes once it has ended.
    source->setText(QString::fromStdString(server.Url("/slow/majestic_million.csv")));
    dialog.show();
    Child<QPushButton>(&dialog, "import")->click();
    QVERIFY(dialog.IsImporting());
    dialog.reject();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.IsImporting(), kImportWaitMs);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(DialogRows(dialog), rows);
}

QTEST_MAIN(TestSignalsDialog)
#include "TestSignalsDialog.moc"
