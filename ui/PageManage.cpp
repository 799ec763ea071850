/*
 * Builds the managing page from two groups of buttons, each wired to a handler that reads
 * selections from the main window's grids and hands a request or job record to the document. The
 * left group holds the registration, registry, hidden backorder and archive checks; the archive
 * button opens a menu of six table-and-scope choices. The right group deletes rows and adds them
 * to Domain Monitoring. The two delete handlers ask for confirmation before changing anything. The
 * registry and archive checks show the document's error text when it refuses to start.
 */
#include "ui/PageManage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>
#include <string>
#include <vector>

#include "app/CVexmoorDoc.h"
#include "db/CDomainDatabase.h"
#include "jobs/StPopularityJob.h"
#include "ui/BusyCursor.h"
#include "ui/DomainGrid.h"
#include "ui/MainWindow.h"
#include "ui/MessageBox.h"

PageManage::PageManage(CVexmoorDoc& doc, MainWindow& frame, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_frame(frame) {
    setObjectName(QStringLiteral("pageManage"));

    // Creates a named push button with no parent and connects its click to a member handler;
    // adding it to a layout then gives it the group box as its parent.
    auto button = [this](const QString& text, const char* name, void (PageManage::*handler)()) {
        auto* push = new QPushButton(text);
        push->setObjectName(QString::fromLatin1(name));
        connect(push, &QPushButton::clicked, this, handler);
        return push;
    };

    auto* registration = new QGroupBox(tr("Registration Availability"));
    auto* left = new QVBoxLayout(registration);
    left->addWidget(button(tr("Check for\nregistration availability"), "registrationCheck",
                           &PageManage::OnRegistrationCheck));
    left->addWidget(button(tr("Check registry"), "registryCheck", &PageManage::OnCheckRegistry));
    QPushButton* backorder = button(tr("Check Shapnames for\nregistration availability"),
                                    "backorderCheck", &PageManage::OnBackorderCheck);
    // The backorder button is built and connected like the others but hidden, so it takes no space
    // and cannot be clicked unless something shows it.
    backorder->hide();
    left->addWidget(backorder);
    // The archive check: which rows of which grid, from the button's menu.
    auto* archive = new QPushButton(tr("Check archive"));
    archive->setObjectName(QStringLiteral("archiveCheck"));
    auto* archiveMenu = new QMenu(archive);
    archiveMenu->setObjectName(QStringLiteral("archiveMenu"));
    // Each entry pairs a menu caption and object name with the table ("Temp" for Domain
    // Evaluation, "Main" for Domain Monitoring) and the scope passed to OnCheckArchive.
    struct ArchiveChoice {
        QString text;
        const char* name;
        const char* table;
        ArchiveScope scope;
    };
    const ArchiveChoice choices[] = {
        {tr("Selected in Domain Evaluation"), "archiveTempSelected", "Temp",
         ArchiveScope::Selected},
        {tr("All of Domain Evaluation"), "archiveTempAll", "Temp", ArchiveScope::All},
        {tr("Unchecked in Domain Evaluation"), "archiveTempUnchecked", "Temp",
         ArchiveScope::Unchecked},
        {tr("Selected in Domain Monitoring"), "archiveMainSelected", "Main",
         ArchiveScope::Selected},
        {tr("All of Domain Monitoring"), "archiveMainAll", "Main", ArchiveScope::All},
        {tr("Unchecked in Domain Monitoring"), "archiveMainUnchecked", "Main",
         ArchiveScope::Unchecked},
    };
    for (const ArchiveChoice& choice : choices) {
        // The first Main entry is the fourth choice, so the separator splits the menu into three
        // Evaluation entries above and three Monitoring entries below.
        if (choice.scope == ArchiveScope::Selected && std::string(choice.table) == "Main") {
            archiveMenu->addSeparator();
        }
        QAction* action = archiveMenu->addAction(choice.text);
        action->setObjectName(QString::fromLatin1(choice.name));
        // The table and scope are copied into locals that the lambda captures by value, because
        // the choices array is gone once the constructor returns and the action fires later.
        const std::string table = choice.table;
        const ArchiveScope scope = choice.scope;
        connect(action, &QAction::triggered, this,
                [this, table, scope] { OnCheckArchive(table, scope); });
    }
    // With a menu set, pressing the button opens the menu; the button has no clicked handler of
    // its own.
    archive->setMenu(archiveMenu);
    left->addWidget(archive);
    left->addStretch();

    auto* manipulation = new QGroupBox(tr("Manipulation"));
    auto* right = new QVBoxLayout(manipulation);
    right->addWidget(button(tr("Delete All records in\nDomain Evaluation"), "deleteAll",
                            &PageManage::OnDeleteAll));
    right->addWidget(
        button(tr("Delete Selected"), "deleteSelected", &PageManage::OnDeleteSelected));
    right->addWidget(button(tr("Add Selected to\nDomain Monitoring"), "addSelected",
                            &PageManage::OnAddSelected));
    right->addWidget(button(tr("Add All to\nDomain Monitoring"), "addAll", &PageManage::OnAddAll));
    right->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(registration, 0, Qt::AlignTop);
    layout->addStretch();
    layout->addWidget(manipulation);
}

// The record has only its registration-only flag set, and ownership passes to the document.
void PageManage::OnRegistrationCheck() {
    auto record = std::make_unique<StPopularityJob>();
    record->bRegCheckOnly = 1;
    m_doc.StartRegistrarCheck(std::move(record));
}

void PageManage::OnCheckRegistry() {
    // The rows selected in Domain Evaluation, or all of them.
    RegistryCheckRequest request;
    request.selected = m_frame.EvaluationGrid()->SelectedUrls();
    // For example, no selected rows give scope All with an empty list, and three selected rows
    // give scope Selected with those three URLs.
    request.scope = request.selected.empty() ? RegistryScope::All : RegistryScope::Selected;
    std::string error;
    // A negative return means the document did not start the check; the reason it wrote into
    // `error` is shown.
    if (m_doc.StartRegistryCheck(request, error) < 0) {
        MessageBox::Show(this, QString::fromStdString(error), QMessageBox::Ok);
    }
}

void PageManage::OnCheckArchive(const std::string& table, ArchiveScope scope) {
    ArchiveCheckRequest request;
    request.table = table;
    request.scope = scope;
    // Only Selected reads a grid. All and Unchecked send an empty list and leave the choice of
    // rows to the document.
    if (scope == ArchiveScope::Selected) {
        // Any table other than "Main" reads the Domain Evaluation grid.
        DomainGrid* grid = table == "Main" ? m_frame.MonitoringGrid() : m_frame.EvaluationGrid();
        request.selected = grid->SelectedUrls();
        // Unlike the registry check, an empty selection does not widen to all rows: the user is
        // told, and nothing starts.
        if (request.selected.empty()) {
            MessageBox::Show(this, tr("Select the rows to check first."), QMessageBox::Ok);
            return;
        }
    }
    std::string error;
    if (m_doc.StartArchiveCheck(request, error) < 0) {
        MessageBox::Show(this, QString::fromStdString(error), QMessageBox::Ok);
    }
}

void PageManage::OnBackorderCheck() {
    auto record = std::make_unique<StPopularityJob>();
    record->bSnapCheckOnly = 1;
    m_doc.StartBackorderCheck(std::move(record));
}

void PageManage::OnDeleteAll() {
    // With a count of zero or less, no question is asked and the table is cleared at once.
    const int rows = m_doc.CountRows("Temp");
    if (rows > 0 &&
        !MessageBox::Confirm(this,
                             tr("Delete all %1 from Domain Evaluation?")
                                 .arg(DomainGrid::DomainCount(static_cast<std::size_t>(rows))),
                             QStringLiteral("DeleteAll"))) {
        return;
    }
    // The busy cursor lasts until the handler returns, which covers the whole clear.
    BusyCursor busy;
    m_doc.ClearEvaluation();
}

void PageManage::OnDeleteSelected() {
    // Both selections are read before either table changes: deleting reloads both grids,
    // which clears their selections.
    DomainGrid* grids[] = {m_frame.EvaluationGrid(), m_frame.MonitoringGrid()};
    std::vector<std::vector<std::string>> selected;
    std::size_t count = 0;
    // selected[i] lines up with grids[i]: index 0 is Domain Evaluation and index 1 is Domain
    // Monitoring.
    for (DomainGrid* grid : grids) {
        selected.push_back(grid->SelectedUrls());
        // For example, 2 rows selected in Evaluation and 3 in Monitoring give a count of 5 in the
        // question.
        count += selected.back().size();
    }
    if (count == 0 ||
        !MessageBox::Confirm(this,
                             tr("Delete the %1 selected in Domain Evaluation and Domain "
                                "Monitoring?")
                                 .arg(DomainGrid::DomainCount(count)),
                             QStringLiteral("DeleteRows"))) {
        return;
    }
    BusyCursor busy;
    // Each list goes to its own grid's table, and a grid with nothing selected causes no document
    // call.
    for (std::size_t i = 0; i < selected.size(); ++i) {
        if (!selected[i].empty()) {
            m_doc.DeleteSelected(grids[i]->Table(), selected[i]);
        }
    }
}

// No confirmation here; an empty selection is passed to the document as it stands.
void PageManage::OnAddSelected() {
    BusyCursor busy;
    m_doc.AddSelectedToMonitoring(m_frame.EvaluationGrid()->SelectedUrls());
}

// Adds every row without asking for confirmation.
void PageManage::OnAddAll() {
    BusyCursor busy;
    m_doc.AddAllToMonitoring();
}
