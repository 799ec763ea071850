// kestrova-screenshots: pictures of the main window and each dialog for the README.
//
// Usage: kestrova-screenshots OUTPUT_FOLDER [ROWS]
//
// Lays out a private install folder under a temporary directory, fills its database with ROWS
// (default 300) made-up candidate domains and a few monitored ones, opens the real main
// window on it and writes one PNG per picture into OUTPUT_FOLDER. Nothing of the user's own
// files is read or written. Runs under any Qt platform; "offscreen" needs no display.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/CVexmoorDoc.h"
#include "app/InstallFolder.h"
#include "app/Settings.h"
#include "db/CDomainDatabase.h"
#include "db/SignalsStore.h"
#include "ui/AboutDialog.h"
#include "ui/AskNameDialog.h"
#include "ui/DomainGrid.h"
#include "ui/DomainTableModel.h"
#include "ui/MainWindow.h"
#include "ui/QtFrontEnd.h"
#include "ui/RecordDialog.h"
#include "ui/SettingsDialog.h"
#include "ui/SignalsDialog.h"

namespace {

// Used when ROWS is not given; main rejects any ROWS outside 1 to kMaxRows.
constexpr int kDefaultRows = 300;
constexpr int kMaxRows = 100000;
// Rows put into Main after the Temp rows; every one is measured and has Monitoring set.
constexpr int kMonitoredRows = 24;
// Upper bound in milliseconds for each WaitFor, so a window or model that never settles makes that
// picture fail instead of hanging the run.
constexpr int kWaitMs = 10000;
// The main window gets this size whatever the screen, so every run draws it alike.
const QSize kWindowSize(1280, 800);

// A small deterministic generator, so that every run draws the same pictures.
class Sample {
  public:
    // The multiply and add wrap modulo 2^32 because the state is unsigned; the shift drops the low
    // eight bits, so results are below 2^24.
    std::uint32_t Next() {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    // n must be positive; the result lies in 0 to n-1, e.g. Below(6) picks a zone index.
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }
    // Link counts are mostly small, now and then large.
    int Count() {
        // scale 0 to 4 (half the time) gives a count below 60, 5 to 8 one below 900, and 9 (one
        // time in ten) one below 25000.
        const int scale = Below(10);
        return scale < 5 ? Below(60) : scale < 9 ? Below(900) : Below(25000);
    }

  private:
    // Each Sample starts from the same state and FillSampleDatabase makes one per run, so the same
    // ROWS always yields the same database.
    std::uint32_t m_state = 20240601u;
};

// Makes an SQL string literal, doubling each single quote: O'Neil becomes 'O''Neil'.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c;
        if (c == '\'') {
            quoted += '\'';
        }
    }
    return quoted + "'";
}

// One INSERT of `rows` rows into `table`: a quarter not measured yet, the rest with link
// counts, listed flags, some registration answers, expiry dates and notes.
std::string SampleInsert(Sample& sample, const std::string& table, int rows, int first,
                         bool monitored) {
    static const char* const kStems[] = {
        "blue",    "river",  "maple",   "quantum", "harbor", "pixel",  "cedar",  "summit",
        "lunar",   "copper", "meadow",  "atlas",   "nova",   "ember",  "falcon", "willow",
        "granite", "orbit",  "saffron", "tandem",  "velvet", "zephyr", "cobalt", "juniper"};
    static const char* const kTails[] = {"design", "media",  "labs",   "travel", "garden",
                                         "works",  "studio", "books",  "forge",  "hub",
                                         "point",  "trail",  "crafts", "radio",  "kitchen"};
    static const char* const kZones[] = {".com", ".net", ".org", ".info", ".biz", ".co.uk"};
    static const char* const kNotes[] = {"expired in spring", "good backlinks", "check the archive",
                                         "parked page", "ask the broker"};
    static const char* const kMonths[] = {"01", "02", "03", "04", "05", "06",
                                          "07", "08", "09", "10", "11", "12"};

    // The column list fixes the order in which values are appended below: URL, seven engine
    // counts, Total, three directory flags, RegAvailable, ExpiryDate, Monitoring, Notes.
    std::string sql = "INSERT INTO [" + table +
                      "] (URL, MSN, Google, AOL, Altavista, Hotbot, AllTheWeb, Alexa, Total, "
                      "Yahoo, DMOZ, LookSmart, RegAvailable, ExpiryDate, Monitoring, Notes) "
                      "VALUES ";
    for (int i = 0; i < rows; ++i) {
        // n runs on across both calls (Main starts at first = rows), so Main's names continue
        // after Temp's instead of repeating them.
        const int n = first + i;
        // The stem cycles every 24 rows and the tail steps every 24 rows through 15, giving 360
        // pairs; from n = 360 on a suffix n/360 follows, e.g. n = 385 gives river + media + 1,
        // then a random zone.
        const std::string url = std::string(kStems[n % std::size(kStems)]) +
                                kTails[(n / std::size(kStems)) % std::size(kTails)] +
                                (n >= 360 ? std::to_string(n / 360) : std::string()) +
                                kZones[sample.Below(static_cast<int>(std::size(kZones)))];
        // Monitored rows are always measured; the others are measured three times in four, and
        // every measured column of an unmeasured row holds -1.
        const bool measured = monitored || sample.Below(4) != 0;
        std::string values = Quoted(url);
        std::int64_t total = 0;
        // Total adds only positive counts, so an unmeasured engine never lowers it.
        for (int engine = 0; engine < 7; ++engine) {
            const int count = measured ? sample.Count() : -1;
            total += count > 0 ? count : 0;
            values += "," + std::to_string(count);
        }
        values += "," + std::to_string(measured ? total : -1);
        // Yahoo, DMOZ and LookSmart flags, 0 or 1 when measured.
        for (int directory = 0; directory < 3; ++directory) {
            values += "," + std::to_string(measured ? sample.Below(2) : -1);
        }
        // Drawn for every row; 0 and 1 stay as they are and 2 becomes -1.
        const int answer = sample.Below(3);
        values += "," + std::to_string(measured ? answer - (answer == 2 ? 3 : 0) : -1);
        // One row in three gets an expiry date from 2024 to 2026 with a day from 10 to 27, written
        // as a quoted text date; the rest get NULL.
        if (sample.Below(3) == 0) {
            values += ",'20" + std::to_string(24 + sample.Below(3)) + "-" +
                      kMonths[sample.Below(12)] + "-" + std::to_string(10 + sample.Below(18)) + "'";
        } else {
            values += ",NULL";
        }
        values += monitored ? ",1" : ",0";
        // One row in six gets a note, quoted like the URL.
        values += sample.Below(6) == 0
                      ? "," + Quoted(kNotes[sample.Below(static_cast<int>(std::size(kNotes)))])
                      : ",NULL";
        // All rows go into one multi-row VALUES list, so rows must be at least 1 for the statement
        // to be complete.
        sql += (i == 0 ? "(" : ",(") + values + ")";
    }
    return sql;
}

bool FillSampleDatabase(const std::string& path, int rows) {
    CDomainDatabase db(nullptr);
    if (db.OpenDatabase(path) != DBR_OK) {
        return false;
    }
    Sample sample;
    // Short-circuit: Main is filled only if the Temp insert succeeded, and the database is closed
    // either way before the result is returned.
    const bool ok =
        db.ExecuteSQL(SampleInsert(sample, "Temp", rows, 0, false)) == DBR_OK &&
        db.ExecuteSQL(SampleInsert(sample, "Main", kMonitoredRows, rows, true)) == DBR_OK;
    db.CloseDatabase();
    return ok;
}

// Lets the event loop run until `done` holds, at most kWaitMs.
bool WaitFor(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(kWaitMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        // Handles pending events for up to 20 ms, then sleeps briefly so the loop does not spin.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// A widget is grabbed only once it has a native window that the platform reports as exposed;
// grabbing earlier could give an empty picture.
bool WaitExposed(QWidget* widget) {
    return WaitFor([widget] {
        return widget->windowHandle() != nullptr && widget->windowHandle()->isExposed();
    });
}

// Each written path goes to stdout, one per line, and each failure to stderr.
bool Save(QWidget* widget, const QString& folder, const QString& name) {
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!widget->grab().save(path)) {
        std::cerr << "kestrova-screenshots: cannot write " << path.toStdString() << '\n';
        return false;
    }
    std::cout << path.toStdString() << '\n';
    return true;
}

// Shows a dialog without blocking, takes its picture and closes it.
bool SaveDialog(QDialog* dialog, const QString& folder, const QString& name) {
    dialog->show();
    if (!WaitExposed(dialog)) {
        std::cerr << "kestrova-screenshots: " << name.toStdString() << " was not shown\n";
        return false;
    }
    const bool saved = Save(dialog, folder, name);
    // reject closes the dialog without accepting; the dialog itself is a local that its enclosing
    // block destroys.
    dialog->reject();
    return saved;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrova"));
    QApplication::setOrganizationName(QStringLiteral("Harrowfield"));
    QApplication::setApplicationVersion(QStringLiteral(KESTROVA_VERSION));

    const QStringList args = QApplication::arguments();
    bool rowsOk = true;
    // toInt clears rowsOk on text that is not a number, e.g. "abc"; with no third argument rowsOk
    // stays true.
    const int rows = args.size() > 2 ? args[2].toInt(&rowsOk) : kDefaultRows;
    if (args.size() < 2 || args.size() > 3 || !rowsOk || rows < 1 || rows > kMaxRows) {
        std::cerr << "usage: kestrova-screenshots OUTPUT_FOLDER [ROWS (1 to " << kMaxRows << ")]\n";
        return 2;
    }
    const QString output = QDir(args[1]).absolutePath();
    if (!QDir().mkpath(output)) {
        std::cerr << "kestrova-screenshots: cannot create " << output.toStdString() << '\n';
        return 1;
    }

    // The temporary folder, with the sample database and settings in it, is removed when home is
    // destroyed at the end of main.
    QTemporaryDir home;
    std::string error;
    if (!home.isValid() || !PrepareInstallFolder(home.path().toStdString(), error)) {
        std::cerr << "kestrova-screenshots: cannot lay out an install folder: " << error << '\n';
        return 1;
    }
    g_strInstallPath = home.path().toStdString();
    // Settings start from their defaults, not from anything the user saved.
    g_Settings = StSettings();
    // The recent-database list lives beside the sample, not in the user's settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
    const std::string database = g_strInstallPath + "/DB/Vexmoor.mdb";
    if (!FillSampleDatabase(database, rows)) {
        std::cerr << "kestrova-screenshots: cannot fill the sample database\n";
        return 1;
    }

    bool ok = true;
    {
        QtFrontEnd frontEnd;
        CVexmoorDoc doc(&frontEnd);
        MainWindow window(doc, frontEnd);
        // As kestrova's own main does when no database is named; the wait below expects the
        // evaluation grid to hold exactly the rows put into Temp.
        doc.OnNewDocument();
        window.AddRecentDatabase(QString::fromStdString(database));
        window.resize(kWindowSize);
        window.show();
        window.ShowWizard();
        ok = WaitExposed(&window) &&
             WaitFor([&] { return window.EvaluationGrid()->Model()->rowCount() == rows; });
        if (!ok) {
            std::cerr << "kestrova-screenshots: the main window did not come up\n";
            // Returning here destroys the window, the document and the front end in reverse order
            // of construction.
            return 1;
        }

        // The window as it looks during a run: status bar on, a batch under way.
        window.findChild<QAction*>(QStringLiteral("actionStatusBar"))->setChecked(true);
        // Progress is set directly through the front end; the wait at 428 gives the event loop
        // time to show it, and its result is ignored, so the picture is taken regardless.
        frontEnd.SetProgressBar(42);
        frontEnd.Post1125(" Progress: 42 %");
        window.EvaluationGrid()->selectRow(3);
        WaitFor([&] { return window.ProgressLabel()->text() == " Progress: 42 %"; });
        // Save comes before && ok so that every picture is still attempted after an earlier one
        // failed; the same pattern follows throughout.
        ok = Save(&window, output, QStringLiteral("main-window")) && ok;

        // Each page of the wizard, for the user manual.
        if (QWidget* wizard = window.findChild<QWidget*>(QStringLiteral("wizard"))) {
            if (auto* tabs = wizard->findChild<QTabWidget*>()) {
                static const char* const kPages[] = {"wizard-find", "wizard-filter",
                                                     "wizard-popularity", "wizard-manage"};
                // At most four pages, named in kPages order; the first tab is reselected
                // afterwards.
                for (int page = 0; page < tabs->count() && page < 4; ++page) {
                    tabs->setCurrentIndex(page);
                    ok = WaitExposed(wizard) &&
                         Save(wizard, output, QString::fromLatin1(kPages[page])) && ok;
                }
                tabs->setCurrentIndex(0);
            }
        }

        // The Tools menu, opened under its title.
        if (auto* tools = window.menuBar()->findChild<QMenu*>(QStringLiteral("menuTools"))) {
            // Opens the menu at the window's left edge just below the menu bar.
            tools->popup(window.mapToGlobal(QPoint(0, window.menuBar()->height())));
            ok = WaitExposed(tools) && Save(tools, output, QStringLiteral("tools-menu")) && ok;
            tools->hide();
        }

        // The dialogs, each as the program opens it. Another dialog gets its picture by one
        // more entry here.
        {
            AboutDialog about(&window);
            ok = SaveDialog(&about, output, QStringLiteral("about")) && ok;
        }
        {
            RecordDialog record(RecordDialog::Purpose::Edit, &window);
            // Row 3 is the row selected for the main-window picture.
            record.SetUrl(QString::fromStdString(window.EvaluationGrid()->Model()->CellText(3, 0)));
            record.SetNotes(QStringLiteral("good backlinks"));
            record.SetAvailable(std::optional<bool>(true));
            record.SetCalendarDate(QDate(2025, 8, 16));
            ok = SaveDialog(&record, output, QStringLiteral("record-dialog")) && ok;
        }
        {
            SettingsDialog settings(&doc, &window);
            settings.SetThreads(g_Settings.nThreads);
            settings.SetTimeout(g_Settings.nTimeout);
            // The first combo box in the dialog is taken as the engine list.
            if (auto* engines = settings.findChild<QComboBox*>()) {
                const int google = engines->findText(QStringLiteral("Google"));
                engines->setCurrentIndex(google);
                settings.ChooseEngine(google);
            }
            ok = SaveDialog(&settings, output, QStringLiteral("settings-dialog")) && ok;
        }
        {
            // A small top list in the sample's signals store, so that the dialog has a row.
            const std::string list = g_strInstallPath + "/top-1m.csv";
            {
                std::ofstream out(list);
                // A 500-line list of rank,domain pairs for the import.
                for (int rank = 1; rank <= 500; ++rank) {
                    out << rank << ",site" << rank << ".example\n";
                }
            }
            SignalsStore store(SignalsStore::FolderIn(g_strInstallPath));
            SignalsStore::ImportRequest request;
            request.path = list;
            request.source = "top-1m.csv";
            request.kind = SignalKind::Tranco;
            SignalImportRecord record;
            std::string failed;
            // Open must succeed before ImportFile; a failure marks the run as failed but the
            // dialog is still pictured.
            if (!store.Open(failed) || !store.ImportFile(request, record, failed)) {
                std::cerr << "kestrova-screenshots: the sample list was not imported: " << failed
                          << '\n';
                ok = false;
            }
            SignalsDialog signalsDialog(doc, &window);
            ok = SaveDialog(&signalsDialog, output, QStringLiteral("signals-dialog")) && ok;
        }
        {
            AskNameDialog askName(&window);
            askName.SetName(QStringLiteral("dot-com, 2 links"));
            ok = SaveDialog(&askName, output, QStringLiteral("ask-name-dialog")) && ok;
        }
    }
    // The exit code is 1 if any picture or import failed.
    return ok ? 0 : 1;
}
