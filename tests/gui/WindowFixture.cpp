#include "WindowFixture.h"

#include <QSettings>
#include <QTest>

#include "GuiTestFolder.h"
#include "app/InstallFolder.h"
#include "app/Settings.h"
#include "db/CDomainDatabase.h"
#include "ui/DomainGrid.h"
#include "ui/DomainTableModel.h"

QWidget* WizardMainWindow::CreateWizard() {
    ++m_nCreated;
    auto* wizard = new QWidget(this, Qt::Tool);
    wizard->setObjectName(QStringLiteral("wizard"));
    wizard->resize(200, 150);
    return wizard;
}

namespace {

bool Seed(const std::string& path, const std::vector<std::string>& statements) {
    CDomainDatabase db(nullptr);
    if (db.OpenDatabase(path) != 0) {
        return false;
    }
    for (const std::string& statement : statements) {
        if (db.ExecuteSQL(statement) != 0) {
            return false;
        }
    }
    db.CloseDatabase();
    return true;
}

}  // namespace

WindowFixture::WindowFixture() {
    if (!m_dir.isValid() || !MakeInstallFolder(m_dir.path())) {
        return;
    }
    g_strInstallPath = m_dir.path().toStdString();
    g_Settings = StSettings();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       m_dir.filePath(QStringLiteral("config")));
    m_bOk = Seed(g_strInstallPath + "/DB/Vexmoor.mdb",
                 {"INSERT INTO [Temp] (URL, MSN) VALUES ('plain.com', 3)",
                  "INSERT INTO [Temp] (URL) VALUES ('second.net')",
                  "INSERT INTO [Main] (URL, Monitoring) VALUES ('kept.org', 1)"});
    m_frontEnd = std::make_unique<QtFrontEnd>();
    m_doc = std::make_unique<CVexmoorDoc>(m_frontEnd.get());
    m_window = std::make_unique<WizardMainWindow>(*m_doc, *m_frontEnd);
}

WindowFixture::~WindowFixture() {
    m_window.reset();
    m_doc.reset();
    m_frontEnd.reset();
}

void WindowFixture::RebuildWindow() {
    m_window.reset();
    m_window = std::make_unique<WizardMainWindow>(*m_doc, *m_frontEnd);
}

QString WindowFixture::MakeDatabase(const QString& name, const QString& prefix) const {
    const QString path = m_dir.filePath(name);
    if (!CopyTemplateDatabase(path) ||
        !Seed(path.toStdString(),
              {"INSERT INTO [Temp] (URL) VALUES ('" + prefix.toStdString() + ".com')"})) {
        return {};
    }
    return path;
}

bool WindowFixture::OpenDefault() {
    m_doc->OnNewDocument();
    return QTest::qWaitFor(
        [this] {
            return m_window->EvaluationGrid()->Model()->rowCount() == 2 &&
                   m_window->MonitoringGrid()->Model()->rowCount() == 1;
        },
        5000);
}
