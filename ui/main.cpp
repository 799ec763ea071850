// kestrova: the desktop program. Finds the install folder, loads the settings, opens the
// default database (or the one named on the command line) and shows the main window with the
// wizard.

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "app/CVexmoorApp.h"
#include "app/CVexmoorDoc.h"
#include "app/InstallFolder.h"
#include "jobs/CInternetSession.h"
#include "jobs/ServicesConfig.h"
#include "ui/MainWindow.h"
#include "ui/QtFrontEnd.h"

namespace {

constexpr std::string_view kUsage =
    "usage: kestrova [DATABASE.mdb]\n"
    "       kestrova --help | --version\n";

// KESTROVA_QUIT_AFTER_MS ends the event loop after that many milliseconds, so that a smoke
// test can run the real program to a normal exit. Anything but a positive number is ignored.
int QuitAfterMs() {
    const char* value = std::getenv("KESTROVA_QUIT_AFTER_MS");
    if (value == nullptr || *value == '\0') {
        return 0;
    }
    char* end = nullptr;
    const long ms = std::strtol(value, &end, 10);
    if (*end != '\0' || ms <= 0 || ms > 24L * 60 * 60 * 1000) {
        return 0;
    }
    return static_cast<int>(ms);
}

// SIGINT, SIGTERM and SIGHUP end the program cleanly: the handler only writes a byte to a
// pipe, and the event loop, reading it, stops the batch, writes what it found and quits.
int g_signalPipe[2] = {-1, -1};

extern "C" void OnQuitSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

void QuitOnSignals(MainWindow& window) {
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window, notifier] {
        char byte = 0;
        while (::read(g_signalPipe[0], &byte, 1) > 0) {
        }
        notifier->setEnabled(false);
        window.QuitOnSignal();
    });
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    const std::string_view firstArg = argc == 2 ? argv[1] : "";
    if (firstArg == "--version") {
        std::cout << "kestrova " << KESTROVA_VERSION << '\n';
        return 0;
    }
    if (firstArg == "--help" || firstArg == "-h") {
        std::cout << kUsage;
        return 0;
    }
    if (argc > 2) {
        std::cerr << "usage: kestrova [DATABASE.mdb]\n";
        return 2;
    }
    const std::string databasePath = argc == 2 ? argv[1] : "";

    CVexmoorApp app;
    std::string error;
    if (!app.InitInstance("", error)) {
        std::cerr << "kestrova: " << error << '\n';
        return 1;
    }
    if (!app.Warning().empty()) {
        std::cerr << "kestrova: " << app.Warning() << '\n';
    }
    // Before any thread exists: the HTTP library's global start-up is not thread-safe.
    InitInternet();

    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrova"));
    QApplication::setOrganizationName(QStringLiteral("Harrowfield"));
    QApplication::setApplicationVersion(QStringLiteral(KESTROVA_VERSION));

    int exitCode = 0;
    {
        QtFrontEnd frontEnd;
        // The window goes before the document, and the document (which empties Temp and
        // closes the database) before the front end its jobs report to.
        CVexmoorDoc doc(&frontEnd);
        doc.SetServices(LoadServicesConfig(g_strInstallPath + "/services.ini"));
        MainWindow window(doc, frontEnd);
        QuitOnSignals(window);

        if (databasePath.empty()) {
            doc.OnNewDocument();
        } else if (doc.OnOpenDocument(databasePath)) {
            window.AddRecentDatabase(QString::fromLocal8Bit(databasePath.c_str()));
        } else {
            std::cerr << "kestrova: " << databasePath << " could not be opened as a database\n";
        }
        window.showMaximized();
        // The wizard is on screen at every start.
        window.ShowWizard();

        // KESTROVA_REPORT_SHOWN=1 writes one line to stderr once the window is up with its
        // grids filled (the first turn of the event loop), so that start-up can be timed.
        if (qEnvironmentVariableIntValue("KESTROVA_REPORT_SHOWN") == 1) {
            QTimer::singleShot(0, &window,
                               [] { std::cerr << "kestrova: window shown" << std::endl; });
        }

        if (const int ms = QuitAfterMs(); ms > 0) {
            QTimer::singleShot(ms, &qapp, &QCoreApplication::quit);
        }
        exitCode = QApplication::exec();
    }
    const int exitInstanceCode = app.ExitInstance();
    return exitCode != 0 ? exitCode : exitInstanceCode;
}
