// The main frame offscreen: its menu commands, the progress pane, the recent-database list,
// opening a database by dropping it, and the wizard window it owns.

#include <QAction>
#include <QDesktopServices>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QUrl>
#include <memory>
#include <thread>

#include "ModalAnswer.h"
#include "WindowFixture.h"
#include "app/InstallFolder.h"
#include "app/Settings.h"
#include "db/CDomainDatabase.h"
#include "db/SqliteDb.h"
#include "ui/AboutDialog.h"
#include "ui/Clipboard.h"
#include "ui/DomainGrid.h"
#include "ui/DomainTableModel.h"
#include "ui/FileDialog.h"
#include "ui/LogPane.h"
#include "ui/MessageBox.h"
#include "ui/SettingsDialog.h"

// Takes the URLs the program hands to the desktop instead of opening them.
class UrlRecorder : public QObject {
    Q_OBJECT

  public:
    QList<QUrl> urls;

  public slots:
    void Open(const QUrl& url) { urls.append(url); }
};

namespace {

QString Text(const QString& menuText) {
    return QString(menuText).remove(QLatin1Char('&'));
}

// The texts of a menu's entries, separators as "-", hidden entries left out.
QStringList MenuTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* action : menu->actions()) {
        if (action->isVisible()) {
            texts.append(action->isSeparator() ? QStringLiteral("-") : Text(action->text()));
        }
    }
    return texts;
}

// The single number `sql` reads from the database file at `path`; -1 when it cannot.
long long SqlCount(const std::string& path, const std::string& sql) {
    SqliteDb db;
    if (!db.Open(path)) {
        return -1;
    }
    SqliteStmt statement = db.Prepare(sql);
    if (!statement.ok() || statement.Next() != SqliteStmt::Step::Row) {
        return -1;
    }
    return statement.Int(0);
}

}  // namespace

class TestMainFrame : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void menusCarryTheCommands();
    void statusBarShowsUnlessHiddenInAnEarlierRun();
    void progressTextFromJobsShowsTheLatest();
    void stopEndsTheBatchWithItsText();
    void startMonitoringRunsABatch();
    void settingsEditsTheThreadCount();
    void aboutAndHelpTopics();
    void copyPutsTheSelectedDomainsOnTheClipboard();
    void openAndSaveAsGoThroughTheFileDialog();
    void failedOpenAndSaveAreReported();
    void recentListKeepsTheLastFourAcrossRuns();
    void recentEntryThatFailsLeavesTheList();
    void dropOpensTheFirstFile();
    void wizardIsCreatedOnceAndShownAgain();
    void wizardPlacementKeepsItOnTheScreen_data();
    void wizardPlacementKeepsItOnTheScreen();

  private:
    QAction* Action(const char* name) const {
        return m_fixture->Window().findChild<QAction*>(QString::fromLatin1(name));
    }
    QMenu* Menu(const char* name) const {
        return m_fixture->Window().menuBar()->findChild<QMenu*>(QString::fromLatin1(name));
    }
    void ShowWindow();

    std::unique_ptr<WindowFixture> m_fixture;
};

void TestMainFrame::init() {
    m_fixture = std::make_unique<WindowFixture>();
    QVERIFY(m_fixture->Ok());
    MessageBox::SetTestAnswer(QMessageBox::Ok);
}

void TestMainFrame::cleanup() {
    FileDialog::ClearTestAnswer();
    MessageBox::SetTestAnswer(QMessageBox::NoButton);
    Clipboard::SetTestHook({});
    m_fixture.reset();
}

void TestMainFrame::ShowWindow() {
    m_fixture->Window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_fixture->Window()));
}

void TestMainFrame::menusCarryTheCommands() {
    const QStringList titles = [this] {
        QStringList list;
        for (QAction* action : m_fixture->Window().menuBar()->actions()) {
            list.append(Text(action->text()));
        }
        return list;
    }();
    QCOMPARE(titles, (QStringList{"File", "Edit", "View", "Tools", "Help"}));
    QCOMPARE(MenuTexts(Menu("menuFile")),
             (QStringList{"New Database", "Open Database...", "Save Database As...", "-",
                          "Recent Database", "-", "Exit"}));
    QCOMPARE(MenuTexts(Menu("menuEdit")), (QStringList{"Cut", "Copy", "Paste"}));
    QCOMPARE(MenuTexts(Menu("menuView")), (QStringList{"Toolbar", "Status Bar", "Log"}));
    QCOMPARE(MenuTexts(Menu("menuTools")),
             (QStringList{"Wizard", "Export Domain Evaluation...", "Export Domain Monitoring...",
                          "-", "Start Monitoring", "Stop", "Link Signals...", "Settings..."}));
    QCOMPARE(MenuTexts(Menu("menuHelp")), (QStringList{"Help Topics", "About Kestrova..."}));

    // The standard keys, and Stop on the toolbar with its tip.
    QCOMPARE(Action("actionNewDatabase")->shortcut(), QKeySequence(QKeySequence::New));
    QCOMPARE(Action("actionOpenDatabase")->shortcut(), QKeySequence(QKeySequence::Open));
    QCOMPARE(Action("actionHelpTopics")->shortcut(), QKeySequence(Qt::Key_F1));
    QCOMPARE(Action("actionExit")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Within a menu no two entries share an accelerator.
    for (QAction* title : m_fixture->Window().menuBar()->actions()) {
        QSet<QChar> keys;
        for (QAction* action : title->menu()->actions()) {
            const QString text = action->text();
            const qsizetype amp = text.indexOf(QLatin1Char('&'));
            if (action->isSeparator() || amp < 0 || amp + 1 >= text.size() ||
                text[amp + 1] == QLatin1Char('&')) {
                continue;
            }
            const QChar key = text[amp + 1].toLower();
            QVERIFY2(!keys.contains(key), qPrintable(title->text() + QStringLiteral(": ") + text));
            keys.insert(key);
        }
    }
    QToolBar* toolbar = m_fixture->Window().ToolBar();
    QVERIFY(toolbar->actions().contains(Action("actionStop")));
    QVERIFY(toolbar->actions().contains(Action("actionNewDatabase")));
    QCOMPARE(Action("actionStop")->toolTip(), QStringLiteral("Stop all tasks"));

    // The toolbar's toggle hides and shows it.
    ShowWindow();
    QVERIFY(toolbar->isVisible());
    Action("actionToolbar")->trigger();
    QVERIFY(!toolbar->isVisible());
    Action("actionToolbar")->trigger();
    QVERIFY(toolbar->isVisible());
    QVERIFY(Action("actionToolbar")->isChecked());
}

void TestMainFrame::statusBarShowsUnlessHiddenInAnEarlierRun() {
    ShowWindow();
    QVERIFY(m_fixture->Window().statusBar()->isVisible());
    QVERIFY(Action("actionStatusBar")->isChecked());
    QCOMPARE(m_fixture->Window().ProgressLabel()->text(), QStringLiteral(" Progress: "));

    // Hidden, it stays hidden in the next run.
    Action("actionStatusBar")->trigger();
    QVERIFY(!m_fixture->Window().statusBar()->isVisible());
    m_fixture->RebuildWindow();
    ShowWindow();
    QStatusBar* status = m_fixture->Window().statusBar();
    QLabel* pane = m_fixture->Window().ProgressLabel();
    QVERIFY(!status->isVisible());
    QVERIFY(!Action("actionStatusBar")->isChecked());

    // Progress that arrives while the bar is hidden is there when it is shown.
    m_fixture->FrontEnd().Post1125(" Progress: 30 %");
    QTRY_COMPARE(pane->text(), QStringLiteral(" Progress: 30 %"));
    Action("actionStatusBar")->trigger();
    QVERIFY(status->isVisible());
    QVERIFY(pane->isVisible());
    QCOMPARE(pane->text(), QStringLiteral(" Progress: 30 %"));
}

void TestMainFrame::progressTextFromJobsShowsTheLatest() {
    QSignalSpy texts(&m_fixture->FrontEnd(), &QtFrontEnd::progressTextChanged);
    QSignalSpy bars(&m_fixture->FrontEnd(), &QtFrontEnd::progressBarChanged);
    // A job reporting after every item: the window catches up with the newest values in one
    // update each, however many were reported while it was busy.
    std::thread job([this] {
        for (int percent = 1; percent <= 1000; ++percent) {
            m_fixture->FrontEnd().SetProgressBar(percent / 10);
            m_fixture->FrontEnd().Post1125(" Progress: " + std::to_string(percent / 10) + " %");
        }
    });
    job.join();
    QTRY_COMPARE(m_fixture->Window().ProgressLabel()->text(), QStringLiteral(" Progress: 100 %"));
    QTRY_COMPARE(m_fixture->Window().ProgressBar()->value(), 100);
    QCOMPARE(texts.count(), 1);
    QCOMPARE(bars.count(), 1);

    // What comes right after an update is held back briefly, never lost.
    std::thread late([this] { m_fixture->FrontEnd().Post1125(" Progress: 0 %"); });
    late.join();
    QTRY_COMPARE(m_fixture->Window().ProgressLabel()->text(), QStringLiteral(" Progress: 0 %"));
    QCOMPARE(texts.count(), 2);
    QCOMPARE(bars.count(), 1);
}

void TestMainFrame::stopEndsTheBatchWithItsText() {
    QVERIFY(m_fixture->OpenDefault());
    CDomainDatabase* db = m_fixture->Doc().DomainDB();
    db->PushStrStack("Aqueued-before-stop.com");
    QSignalSpy tones(&m_fixture->FrontEnd(), &QtFrontEnd::toneSounded);

    // Stop can be pressed only while something runs.
    QVERIFY(!Action("actionStop")->isEnabled());
    m_fixture->Doc().AddJobs(1);
    QTRY_VERIFY(Action("actionStop")->isEnabled());
    Action("actionStop")->trigger();
    QTRY_COMPARE(m_fixture->Window().ProgressLabel()->text(), QStringLiteral(" Progress: stoped "));
    QTRY_VERIFY(!Action("actionStop")->isEnabled());
    QVERIFY(m_fixture->Window().statusBar()->currentMessage().startsWith(
        QStringLiteral("Stopped: 1 added, 0 changed, 0 deleted.")));
    // The log pane keeps the outcome after the status bar has moved on.
    QVERIFY(m_fixture->Window().Log()->Text().contains(
        QStringLiteral("Stopped: 1 added, 0 changed, 0 deleted.")));
    // Stop writes what the jobs queued, reloads and beeps.
    QTRY_COMPARE(m_fixture->Window().EvaluationGrid()->Model()->rowCount(), 3);
    QTRY_COMPARE(tones.count(), 2);
    QCOMPARE(g_bStop.load(), 1);
}

void TestMainFrame::startMonitoringRunsABatch() {
    QVERIFY(m_fixture->OpenDefault());
    QSignalSpy texts(&m_fixture->FrontEnd(), &QtFrontEnd::progressTextChanged);
    QSignalSpy tones(&m_fixture->FrontEnd(), &QtFrontEnd::toneSounded);
    g_bStop = 1;

    // kept.org is monitored but measured on no engine: its job has nothing to fetch, so the
    // batch ends at once, heard as the two-tone beep.
    Action("actionStartMonitoring")->trigger();
    QCOMPARE(g_bStop.load(), 0);
    QTRY_COMPARE(tones.count(), 2);
    QTRY_VERIFY(!m_fixture->Doc().IsBusy());
    QCOMPARE(m_fixture->Window().ProgressLabel()->text(), QStringLiteral(" Progress: 0 %"));
    QVERIFY(!texts.isEmpty());
    // An ended batch reads "Done" with a full bar for a moment, then the bar empties.
    QTRY_VERIFY(m_fixture->Window().statusBar()->currentMessage().startsWith("Done"));
    QCOMPARE(m_fixture->Window().ProgressBar()->value(), 100);
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture->Window().ProgressBar()->value(), 0,
                              MainWindow::kDoneShownMs + 2000);
}

void TestMainFrame::settingsEditsTheThreadCount() {
    QVERIFY(m_fixture->OpenDefault());
    SetSettingThreads(20);
    AnswerNextDialog<SettingsDialog>([](SettingsDialog* dialog) {
        dialog->SetThreads(7);
        dialog->accept();
    });
    Action("actionSettings")->trigger();
    QCOMPARE(SettingThreads(), 7);

    AnswerNextDialog<SettingsDialog>([](SettingsDialog* dialog) {
        QCOMPARE(dialog->Threads(), 7);
        dialog->SetThreads(50);
        dialog->reject();
    });
    Action("actionSettings")->trigger();
    QCOMPARE(SettingThreads(), 7);
}

void TestMainFrame::aboutAndHelpTopics() {
    ShowWindow();
    bool aboutShown = false;
    AnswerNextDialog<AboutDialog>([&aboutShown](AboutDialog* dialog) {
        aboutShown = dialog->isVisible();
        dialog->accept();
    });
    Action("actionAbout")->trigger();
    QVERIFY(aboutShown);

    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "Open");
    Action("actionHelpTopics")->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(recorder.urls.size(), 1);
    QVERIFY(recorder.urls[0].isLocalFile());
    // The user manual's contents page.
    QCOMPARE(recorder.urls[0].fileName(), QStringLiteral("index.html"));
    QVERIFY(recorder.urls[0].toLocalFile().contains(QStringLiteral("/manual/")));
    QVERIFY(QFile::exists(recorder.urls[0].toLocalFile()));
}

void TestMainFrame::copyPutsTheSelectedDomainsOnTheClipboard() {
    ShowWindow();
    QVERIFY(m_fixture->OpenDefault());
    m_fixture->Window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&m_fixture->Window()));
    QStringList copied;
    Clipboard::SetTestHook([&copied](const QString& text, QClipboard::Mode mode) {
        QCOMPARE(mode, QClipboard::Clipboard);
        copied.append(text);
    });

    DomainGrid* grid = m_fixture->Window().EvaluationGrid();
    grid->setFocus();
    grid->selectAll();
    Action("actionCopy")->trigger();
    QCOMPARE(copied, QStringList{QStringLiteral("plain.com\nsecond.net")});

    // Nothing selected: nothing copied.
    grid->clearSelection();
    Action("actionCopy")->trigger();
    QCOMPARE(copied.size(), 1);
}

void TestMainFrame::openAndSaveAsGoThroughTheFileDialog() {
    QVERIFY(m_fixture->OpenDefault());
    const QString other = m_fixture->MakeDatabase(QStringLiteral("other.mdb"), "other");
    QVERIFY(!other.isEmpty());
    const int boxes = MessageBox::ShownCount();

    // The two rows under evaluation go to monitoring before the other file opens.
    MessageBox::SetTestAnswer(QMessageBox::Yes);
    FileDialog::SetTestAnswer(other);
    Action("actionOpenDatabase")->trigger();
    QVERIFY(MessageBox::LastText().startsWith(QStringLiteral("2 domains under evaluation")));
    QCOMPARE(MessageBox::ShownCount(), boxes + 1);
    QCOMPARE(SqlCount(g_strInstallPath + "/DB/Vexmoor.mdb", "SELECT count(*) FROM [Main]"), 3);
    QTRY_COMPARE(m_fixture->Window().EvaluationGrid()->Model()->rowCount(), 1);
    QCOMPARE(m_fixture->Window().EvaluationGrid()->Model()->CellText(0, 0),
             std::string("other.com"));
    QCOMPARE(m_fixture->Window().windowTitle(), QStringLiteral("other.mdb - Kestrova"));
    QCOMPARE(m_fixture->Window().RecentDatabases(), QStringList{other});

    const QString saved = m_fixture->Path(QStringLiteral("saved.mdb"));
    FileDialog::SetTestAnswer(saved);
    Action("actionSaveDatabaseAs")->trigger();
    QVERIFY(QFile::exists(saved));
    QCOMPARE(m_fixture->Window().windowTitle(), QStringLiteral("saved.mdb - Kestrova"));
    // The copy carries the rows under evaluation, and the grid still shows them.
    QCOMPARE(m_fixture->Window().EvaluationGrid()->Model()->rowCount(), 1);
    QCOMPARE(SqlCount(saved.toStdString(), "SELECT count(*) FROM [Temp]"), 1);
    QCOMPARE(m_fixture->Window().RecentDatabases(), (QStringList{saved, other}));

    // Cancel in either dialog changes nothing.
    FileDialog::SetTestAnswer(QString());
    Action("actionOpenDatabase")->trigger();
    Action("actionSaveDatabaseAs")->trigger();
    QCOMPARE(m_fixture->Window().windowTitle(), QStringLiteral("saved.mdb - Kestrova"));
    QCOMPARE(MessageBox::ShownCount(), boxes + 1);
}

void TestMainFrame::failedOpenAndSaveAreReported() {
    QVERIFY(m_fixture->OpenDefault());
    const QString missing = m_fixture->Path(QStringLiteral("missing.mdb"));
    FileDialog::SetTestAnswer(missing);
    Action("actionOpenDatabase")->trigger();
    QVERIFY(MessageBox::LastText().contains(missing));
    QVERIFY(MessageBox::LastText().contains(QStringLiteral("could not be opened")));
    QVERIFY(m_fixture->Window().RecentDatabases().isEmpty());
    // The database open before stays open, with its title and its rows under evaluation.
    QCOMPARE(m_fixture->Window().windowTitle(), QStringLiteral("Default - Kestrova"));
    QVERIFY(m_fixture->Doc().DomainDB()->IsOpen());
    QCOMPARE(m_fixture->Doc().DomainDB()->CountRows("Temp"), 2);

    // Save As into a folder that does not exist.
    QVERIFY(m_fixture->Doc().OnOpenDocument(g_strInstallPath + "/DB/Vexmoor.mdb"));
    const QString nowhere = m_fixture->Path(QStringLiteral("no-such-folder/copy.mdb"));
    FileDialog::SetTestAnswer(nowhere);
    Action("actionSaveDatabaseAs")->trigger();
    QVERIFY(MessageBox::LastText().contains(nowhere));
    QVERIFY(MessageBox::LastText().contains(QStringLiteral("could not be saved")));
    QVERIFY(!QFile::exists(nowhere));
    QVERIFY(!m_fixture->Window().RecentDatabases().contains(nowhere));
}

void TestMainFrame::recentListKeepsTheLastFourAcrossRuns() {
    // Each open leaves rows under evaluation behind: they are discarded.
    MessageBox::SetTestAnswer(QMessageBox::Discard);
    QStringList files;
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        files.append(
            m_fixture->MakeDatabase(QString::fromLatin1(name) + QStringLiteral(".mdb"), name));
        QVERIFY(!files.last().isEmpty());
        QVERIFY(m_fixture->Window().OpenDatabase(files.last()));
    }
    QCOMPARE(m_fixture->Window().RecentDatabases(),
             (QStringList{files[4], files[3], files[2], files[1]}));
    // Opening one again moves it to the front without a second entry.
    QVERIFY(m_fixture->Window().OpenDatabase(files[2]));
    const QStringList expected{files[2], files[4], files[3], files[1]};
    QCOMPARE(m_fixture->Window().RecentDatabases(), expected);

    // The File menu shows them numbered, newest first, in place of the empty entry.
    const QStringList entries = MenuTexts(Menu("menuFile"));
    QVERIFY(!entries.contains(QStringLiteral("Recent Database")));
    for (int i = 0; i < 4; ++i) {
        QVERIFY2(Action(qPrintable(QStringLiteral("actionRecentDatabase%1").arg(i + 1)))
                     ->text()
                     .startsWith(QStringLiteral("&%1 ").arg(i + 1)),
                 qPrintable(entries.join(QLatin1Char('|'))));
    }

    // A new run reads the same list, and its entries open their files.
    m_fixture->RebuildWindow();
    QCOMPARE(m_fixture->Window().RecentDatabases(), expected);
    Action("actionRecentDatabase3")->trigger();
    QTRY_COMPARE(m_fixture->Window().windowTitle(), QStringLiteral("d.mdb - Kestrova"));
    QCOMPARE(m_fixture->Window().RecentDatabases().first(), files[3]);
}

void TestMainFrame::recentEntryThatFailsLeavesTheList() {
    // Each open leaves rows under evaluation behind: they are discarded.
    MessageBox::SetTestAnswer(QMessageBox::Discard);
    const QString gone = m_fixture->MakeDatabase(QStringLiteral("gone.mdb"), "gone");
    const QString kept = m_fixture->MakeDatabase(QStringLiteral("kept.mdb"), "kept");
    QVERIFY(m_fixture->Window().OpenDatabase(gone));
    QVERIFY(m_fixture->Window().OpenDatabase(kept));
    QVERIFY(QFile::remove(gone));

    Action("actionRecentDatabase2")->trigger();
    QVERIFY(MessageBox::LastText().contains(gone));
    QCOMPARE(m_fixture->Window().RecentDatabases(), QStringList{kept});
    QVERIFY(!Action("actionRecentDatabase2")->isVisible());
}

void TestMainFrame::dropOpensTheFirstFile() {
    // Each open leaves rows under evaluation behind: they are discarded.
    MessageBox::SetTestAnswer(QMessageBox::Discard);
    ShowWindow();
    QVERIFY(m_fixture->OpenDefault());
    const QString first = m_fixture->MakeDatabase(QStringLiteral("dropped.mdb"), "dropped");
    const QString second = m_fixture->MakeDatabase(QStringLiteral("other.mdb"), "other");
    MainWindow& window = m_fixture->Window();

    // Sends a drag that enters the window and drops; true when the window took it.
    const auto drop = [&window](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        const QPoint at = window.rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        if (!enter.isAccepted()) {
            return false;
        }
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &dropped);
        return dropped.isAccepted();
    };

    QVERIFY(drop({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)}));
    QTRY_COMPARE(window.EvaluationGrid()->Model()->rowCount(), 1);
    QCOMPARE(window.EvaluationGrid()->Model()->CellText(0, 0), std::string("dropped.com"));
    QCOMPARE(window.windowTitle(), QStringLiteral("dropped.mdb - Kestrova"));
    QCOMPARE(window.RecentDatabases(), QStringList{first});

    // A web address is refused; a file that is no database is reported.
    QVERIFY(!drop({QUrl(QStringLiteral("https://example.com/db.mdb"))}));
    QCOMPARE(window.windowTitle(), QStringLiteral("dropped.mdb - Kestrova"));
    const QString text = m_fixture->Path(QStringLiteral("notes.txt"));
    QFile file(text);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("this is not a database, just some text\n");
    file.close();
    QVERIFY(drop({QUrl::fromLocalFile(text)}));
    QVERIFY(MessageBox::LastText().contains(text));
    QCOMPARE(window.RecentDatabases(), QStringList{first});
}

void TestMainFrame::wizardIsCreatedOnceAndShownAgain() {
    ShowWindow();
    WizardMainWindow& window = m_fixture->Window();
    QVERIFY(!window.IsWizardVisible());
    Action("actionWizard")->trigger();
    QVERIFY(window.IsWizardVisible());
    auto* wizard = window.findChild<QWidget*>(QStringLiteral("wizard"));
    QVERIFY(wizard);

    // Closing the wizard only hides it; Wizard brings back the same window where it was.
    const QPoint placed = wizard->pos();
    wizard->close();
    QVERIFY(!window.IsWizardVisible());
    Action("actionWizard")->trigger();
    QVERIFY(window.IsWizardVisible());
    QCOMPARE(window.findChild<QWidget*>(QStringLiteral("wizard")), wizard);
    QCOMPARE(wizard->pos(), placed);
    QCOMPARE(window.WizardsCreated(), 1);

    // The real frame makes the real Control window.
    MainWindow plain(m_fixture->Doc(), m_fixture->FrontEnd());
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    plain.ShowWizard();
    QVERIFY(plain.IsWizardVisible());
    auto* control = plain.findChild<QWidget*>(QStringLiteral("wizard"));
    QVERIFY(control);
    QCOMPARE(control->windowTitle(), QStringLiteral("Control"));
    // Wholly on the screen that holds the frame, at any scale (this test also runs at scale 2,
    // where the tabs are larger than the offscreen screen and scroll inside the window).
    const QRect screen = plain.screen()->availableGeometry();
    QVERIFY2(screen.contains(control->frameGeometry()),
             qPrintable(QStringLiteral("%1x%2 at %3,%4 on %5x%6 at %7,%8")
                            .arg(control->width())
                            .arg(control->height())
                            .arg(control->x())
                            .arg(control->y())
                            .arg(screen.width())
                            .arg(screen.height())
                            .arg(screen.x())
                            .arg(screen.y())));
    // The tabs shrink to the window down to their minimum; what is cut off below that is
    // reached by scrolling.
    auto* scroll = control->findChild<QScrollArea*>(QStringLiteral("wizardScroll"));
    QVERIFY(scroll);
    QCoreApplication::processEvents();
    const QSize least = scroll->widget()->minimumSizeHint();
    QCOMPARE(scroll->horizontalScrollBar()->maximum() > 0, least.width() > control->width());
    QCOMPARE(scroll->verticalScrollBar()->maximum() > 0, least.height() > control->height());

    // Where the user leaves it, the next run puts it again.
    wizard->move(screen.topLeft() + QPoint(40, 30));
    const QPoint left = wizard->pos();
    m_fixture->RebuildWindow();
    m_fixture->Window().ShowWizard();
    QCOMPARE(m_fixture->Window().findChild<QWidget*>(QStringLiteral("wizard"))->pos(), left);
}

void TestMainFrame::wizardPlacementKeepsItOnTheScreen_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QSize>("wizard");
    QTest::addColumn<QPoint>("remembered");  // (-9999, -9999): none
    QTest::addColumn<QRect>("placed");
    const QRect screen(0, 0, 1280, 800);
    QTest::newRow("near the frame's top right")
        << screen << QSize(500, 300) << QPoint(-9999, -9999) << QRect(716, 82, 500, 300);
    // A narrow frame at the left would put it at x = -308.
    QTest::newRow("narrow frame") << QRect(0, 0, 256, 600) << QSize(500, 300)
                                  << QPoint(-9999, -9999) << QRect(0, 82, 500, 300);
    // At scale 2 the wizard is wider than the screen: it is cut to the screen.
    QTest::newRow("wider than the screen") << QRect(0, 0, 640, 400) << QSize(1400, 900)
                                           << QPoint(-9999, -9999) << QRect(0, 0, 1280, 800);
    QTest::newRow("remembered") << screen << QSize(500, 300) << QPoint(100, 200)
                                << QRect(100, 200, 500, 300);
    QTest::newRow("remembered off the screen")
        << screen << QSize(500, 300) << QPoint(2000, -50) << QRect(780, 0, 500, 300);
}

void TestMainFrame::wizardPlacementKeepsItOnTheScreen() {
    QFETCH(QRect, frame);
    QFETCH(QSize, wizard);
    QFETCH(QPoint, remembered);
    QFETCH(QRect, placed);
    const bool known = remembered != QPoint(-9999, -9999);
    QCOMPARE(MainWindow::WizardPlacement(frame, QRect(0, 0, 1280, 800), wizard,
                                         known ? &remembered : nullptr),
             placed);
}

QTEST_MAIN(TestMainFrame)
#include "TestMainFrame.moc"
