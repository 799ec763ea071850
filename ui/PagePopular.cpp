/*
 * Builds the link-popularity page and turns its controls into a job record. Engine boxes come from
 * kEngineBoxes: the search engines sit four to a row and the directories on their own row. The
 * threshold, the hidden backorder box and a radio group whose ids are PopularityScope values
 * complete the page. Execute reads the record and asks the document to plan. It starts the job
 * only when the plan is Start, passing the selected URLs when the scope is Selected. Enter
 * anywhere on the page clicks EXECUTE!.
 */
#include "ui/PagePopular.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <optional>
#include <string>
#include <vector>

#include "app/FrontEnd.h"
#include "ui/DomainGrid.h"
#include "ui/MainWindow.h"
#include "ui/PageFields.h"

namespace {

// The length is passed explicitly because a string_view need not end in a null character.
QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QCheckBox* NewBox(const QString& caption, const QString& name, bool checked) {
    auto* box = new QCheckBox(caption);
    box->setObjectName(name);
    box->setChecked(checked);
    return box;
}

}  // namespace

PagePopular::PagePopular(CVexmoorDoc& doc, MainWindow& frame, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_frame(frame) {
    // ---- Check Availability: the engines, then the directories
    auto* engines = new QGroupBox(tr("Check Availability"));
    auto* enginesLayout = new QGridLayout(engines);
    enginesLayout->addWidget(new QLabel(tr("Search Engines:")), 0, 0, 1, 4);
    // Search engines (i < 7) fill rows 1 and 2, four per row: i=5 lands at row 2, column 1.
    // Directories go on row 4 at column i-7, so i=8 lands at (4,1), below the "Directories:" label
    // on row 3.
    for (std::size_t i = 0; i < kEngineBoxes.size(); ++i) {
        const EngineBox& entry = kEngineBoxes[i];
        // The object name joins "engine" to the engine's table name, so each box has a distinct
        // name.
        m_engines[i] = NewBox(FromUtf8(entry.caption),
                              QStringLiteral("engine") + FromUtf8(entry.engine), entry.checked);
        const int at = static_cast<int>(i);
        if (at < kSearchEngines) {
            enginesLayout->addWidget(m_engines[i], 1 + at / 4, at % 4);
        } else {
            enginesLayout->addWidget(m_engines[i], 4, at - kSearchEngines);
        }
    }
    enginesLayout->addWidget(new QLabel(tr("Directories:")), 3, 0, 1, 4);

    // ---- Delete if: the threshold; the backorder box is kept but never shown
    m_pDeleteLess = NewBox(tr("Links totals <"), QStringLiteral("deleteLess"), false);
    m_pThreshold = new QLineEdit(QStringLiteral("1"));
    m_pThreshold->setObjectName(QStringLiteral("threshold"));
    m_pBackorder = NewBox(tr("Not available for Snapnames Registration"),
                          QStringLiteral("backorderCheck"), false);
    // The hidden box is still read by ReadRecord, so bSnapNames follows its checked state, which
    // starts unchecked.
    m_pBackorder->setVisible(false);
    auto* remove = new QGroupBox(tr("Delete if:"));
    auto* removeLayout = new QVBoxLayout(remove);
    auto* thresholdRow = new QHBoxLayout;
    thresholdRow->addWidget(m_pDeleteLess);
    thresholdRow->addWidget(m_pThreshold, 1);
    removeLayout->addLayout(thresholdRow);
    removeLayout->addWidget(m_pBackorder);

    // ---- Update Link Popularity of: the scope
    m_pScope = new QButtonGroup(this);
    auto* scope = new QGroupBox(tr("Update Link Popularity of:"));
    auto* scopeLayout = new QVBoxLayout(scope);
    const std::pair<QString, PopularityScope> scopes[] = {
        {tr("All"), PopularityScope::All},
        {tr("Selected"), PopularityScope::Selected},
        {tr("Not analyzed yet"), PopularityScope::NotAnalyzed}};
    for (const auto& [caption, value] : scopes) {
        auto* radio = new QRadioButton(caption);
        radio->setObjectName(QStringLiteral("scope%1").arg(static_cast<int>(value)));
        // Each radio button's id is the numeric value of its PopularityScope, which lets Scope()
        // cast checkedId straight back to the enum.
        m_pScope->addButton(radio, static_cast<int>(value));
        scopeLayout->addWidget(radio);
    }
    // Checking All at the start means the exclusive group always has a checked button for Scope()
    // to read.
    m_pScope->button(static_cast<int>(PopularityScope::All))->setChecked(true);

    m_pExecute = new QPushButton(tr("EXECUTE!"));
    m_pExecute->setObjectName(QStringLiteral("execute"));
    // Being the default button makes it the one Enter presses when a child widget passes the key
    // to the dialog-style default.
    m_pExecute->setAutoDefault(true);
    m_pExecute->setDefault(true);

    auto* right = new QVBoxLayout;
    right->addWidget(remove);
    right->addWidget(scope);
    right->addStretch();
    right->addWidget(m_pExecute, 0, Qt::AlignRight);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(engines, 1);
    layout->addLayout(right);

    connect(m_pExecute, &QPushButton::clicked, this, &PagePopular::Execute);
}

PopularityScope PagePopular::Scope() const {
    return static_cast<PopularityScope>(m_pScope->checkedId());
}

std::unique_ptr<StPopularityJob> PagePopular::ReadRecord() {
    // Rejects any threshold outside 1 to 2000000000, and then no record is built.
    const std::optional<int> threshold =
        ReadIntegerField(m_pThreshold, kMinThreshold, kMaxThreshold);
    if (!threshold) {
        return nullptr;
    }
    auto record = std::make_unique<StPopularityJob>();
    // Engine names are added in kEngineBoxes order, whatever the layout. With no box checked the
    // list stays empty.
    for (std::size_t i = 0; i < kEngineBoxes.size(); ++i) {
        if (m_engines[i]->isChecked()) {
            record->pStrEngines.emplace_back(kEngineBoxes[i].engine);
        }
    }
    record->bDeleteLess = m_pDeleteLess->isChecked() ? 1 : 0;
    // The threshold is stored even when the delete box is unchecked; bDeleteLess decides whether
    // it is used.
    record->nDeleteLess = *threshold;
    record->bSnapNames = m_pBackorder->isChecked() ? 1 : 0;
    // Cleared, unlike the backorder-only record built on the managing page, which sets this flag
    // to 1.
    record->bSnapCheckOnly = 0;
    return record;
}

void PagePopular::Execute() {
    std::unique_ptr<StPopularityJob> record = ReadRecord();
    if (!record) {
        return;
    }
    // DeletedOnly beeps through the front end when one exists and starts nothing; Nothing returns
    // silently; only Start goes on to launch the job.
    switch (m_doc.PlanPopularity(*record)) {
        case PopularityPlan::DeletedOnly:
            if (m_doc.GetFrontEnd() != nullptr) {
                m_doc.GetFrontEnd()->Beep();
            }
            return;
        case PopularityPlan::Nothing:
            return;
        case PopularityPlan::Start:
            break;
    }
    // The grid's selection is read only for the Selected scope; the other scopes pass an empty
    // list.
    const PopularityScope scope = Scope();
    std::vector<std::string> selected;
    if (scope == PopularityScope::Selected) {
        selected = m_frame.EvaluationGrid()->SelectedUrls();
    }
    m_doc.StartPopularity(std::move(record), scope, selected);
}

void PagePopular::keyPressEvent(QKeyEvent* event) {
    // Both the main Return key and the keypad Enter are handled, with any modifiers. Only keys
    // that no focused child used reach this handler.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_pExecute->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
