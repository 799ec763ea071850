/*
 * Supplies a main window whose wizard is a plain tool widget that counts how often it was made,
 * and a fixture that seeds a temporary install folder, points user settings into it, then builds
 * the front end, document and window in that order. The destructor takes them down in reverse, so
 * the window goes before the document and front end it was built over. OpenDefault asks the
 * document for a new document and waits until the seeded rows appear in both grids.
 */
#include "WindowFixture.h"

#include <QSettings>
#include <QTest>

#include "GuiTestFolder.h"
#include "SeededInstall.h"
#include "ui/DomainGrid.h"
#include "ui/DomainTableModel.h"

QWidget* WizardMainWindow::CreateWizard() {
    // Counts each request for a wizard, so a test can tell how many times the window asked for
    // one.
    ++m_nCreated;
    // Parented to the window, so Qt deletes it together with the window.
    auto* wizard = new QWidget(this, Qt::Tool);
    wizard->setObjectName(QStringLiteral("wizard"));
    wizard->resize(200, 150);
    return wizard;
}

WindowFixture::WindowFixture() {
    // Without a temporary directory nothing is built and m_bOk stays false, which Ok() reports.
    if (!m_dir.isValid()) {
        return;
    }
    const bool seeded = MakeSeededInstall(
        m_dir.path(), {"INSERT INTO [Temp] (URL, MSN) VALUES ('plain.com', 3)",
                       "INSERT INTO [Temp] (URL) VALUES ('second.net')",
                       "INSERT INTO [Main] (URL, Monitoring) VALUES ('kept.org', 1)"});
    // Set before the front end and document exist, so every QSettings they open reads and writes
    // the config folder in the temporary directory.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       m_dir.filePath(QStringLiteral("config")));
    m_frontEnd = std::make_unique<QtFrontEnd>();
    m_doc = std::make_unique<CVexmoorDoc>(m_frontEnd.get());
    {
        // Pages may lead to the fake servers on 127.0.0.1.
        ServicesConfig services;
        services.AllowPrivateAddresses = true;
        m_doc->SetServices(services);
    }
    m_window = std::make_unique<WizardMainWindow>(*m_doc, *m_frontEnd);
    // Ok() depends only on whether the seeding succeeded.
    m_bOk = seeded;
}

WindowFixture::~WindowFixture() {
    // Window first, then document, then front end: each is released before the objects it was
    // built over.
    m_window.reset();
    m_doc.reset();
    m_frontEnd.reset();
}

void WindowFixture::RebuildWindow() {
    // The old window is destroyed before the new one is built, so two windows never exist over the
    // same document.
    m_window.reset();
    m_window = std::make_unique<WizardMainWindow>(*m_doc, *m_frontEnd);
}

QString WindowFixture::MakeDatabase(const QString& name, const QString& prefix) const {
    const QString path = m_dir.filePath(name);
    // An empty QString means the copy or the seeding failed; for example, prefix "other" gives one
    // Temp row "other.com".
    if (!CopyTemplateDatabase(path) ||
        !SeedDatabase(path.toStdString(),
                      {"INSERT INTO [Temp] (URL) VALUES ('" + prefix.toStdString() + ".com')"})) {
        return {};
    }
    return path;
}

bool WindowFixture::OpenDefault() {
    m_doc->OnNewDocument();
    // qWaitFor keeps processing events while it polls and returns false after 5 seconds; the
    // counts 2 and 1 are the two Temp rows and the one Main row the constructor seeds.
    return QTest::qWaitFor(
        [this] {
            return m_window->EvaluationGrid()->Model()->rowCount() == 2 &&
                   m_window->MonitoringGrid()->Model()->rowCount() == 1;
        },
        5000);
}
