/*
 * Builds the wizard's Filter page from three groups of rule widgets: the zones and listing engines
 * to keep, the domain-name rules, and the site states with registration, expiry and web-graph
 * rank. A command row sits below them. ReadChoices validates the fields into a FilterChoices and
 * ShowChoices writes one back. Execute, SaveFilter and the saved-name list all go through these
 * two. Saved filters are stored in the open database through CVexmoorDoc and listed by name in an
 * editable combo. The combo is filled on its first drop-down and kept in case-insensitive order.
 */
#include "ui/PageFilter.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>
#include <string>
#include <vector>

#include "app/CVexmoorDoc.h"
#include "db/CDomainDatabase.h"
#include "ui/AskNameDialog.h"
#include "ui/DomainGrid.h"
#include "ui/DropDownCombo.h"
#include "ui/MainWindow.h"
#include "ui/MessageBox.h"
#include "ui/PageFields.h"

namespace {

// The captions of the "if Listed in" boxes, in the order of kListedBoxes.
constexpr std::array<const char*, kListedBoxes.size()> kListedCaptions{
    "looksmart", "AOL", "altavista", "hotbot", "AllTheWeb", "alexa", "Yahoo", "dmoz"};

// Builds the string from an explicit length, because a string_view need not end in a terminator.
QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QCheckBox* NewBox(const QString& caption, const QString& name) {
    auto* box = new QCheckBox(caption);
    box->setObjectName(name);
    return box;
}

// maxLength stops typing past the limit. ReadTextField still checks the text when a command runs.
QLineEdit* NewEdit(const char* name, int maxLength) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(maxLength);
    return edit;
}

QPushButton* NewButton(const QString& caption, const char* name) {
    auto* button = new QPushButton(caption);
    button->setObjectName(QString::fromLatin1(name));
    // Enter on a focused button presses that button.
    button->setAutoDefault(true);
    return button;
}

}  // namespace

PageFilter::PageFilter(CVexmoorDoc& doc, MainWindow& frame, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_frame(frame) {
    // ---- Include: the zones to keep and the engines that must list a domain
    auto* only = new QGroupBox(tr("only"));
    auto* onlyLayout = new QGridLayout(only);
    // The i-th box goes to row i/2, column i%2, filling two columns from left to right. For
    // example, i = 5 lands at row 2, column 1.
    for (std::size_t i = 0; i < kZoneBoxes.size(); ++i) {
        const QString caption = FromUtf8(kZoneBoxes[i].caption);
        // The object name joins "zone" with the box's saved key from the table, not with its
        // caption.
        m_zones[i] = NewBox(caption, QStringLiteral("zone") + FromUtf8(kZoneBoxes[i].saved));
        onlyLayout->addWidget(m_zones[i], static_cast<int>(i) / 2, static_cast<int>(i) % 2);
    }
    auto* listed = new QGroupBox(tr("if Listed in"));
    auto* listedLayout = new QGridLayout(listed);
    for (std::size_t i = 0; i < kListedBoxes.size(); ++i) {
        m_listed[i] = NewBox(QString::fromLatin1(kListedCaptions[i]),
                             QStringLiteral("listed") + FromUtf8(kListedBoxes[i].engine));
        listedLayout->addWidget(m_listed[i], static_cast<int>(i) / 2, static_cast<int>(i) % 2);
    }
    auto* include = new QGroupBox(tr("Include"));
    auto* includeLayout = new QVBoxLayout(include);
    includeLayout->addWidget(only);
    includeLayout->addWidget(listed);
    includeLayout->addStretch();

    // ---- Remove if Domain: the name rules
    m_pStartDigit = NewBox(QString(), QStringLiteral("removeStartDigit"));
    m_pStart = NewEdit("removeStart", kMaxRuleText);
    m_pEnd = NewEdit("removeEnd", kMaxRuleText);
    m_pContain = NewEdit("removeContain", kMaxRuleText);
    m_pExactly = NewEdit("removeExactly", kMaxRuleText);
    m_pNotContain = NewEdit("removeNotContain", kMaxRuleText);
    m_pNotEnd = NewEdit("removeNotEnd", kMaxRuleText);
    m_pNotStart = NewEdit("removeNotStart", kMaxRuleText);
    m_pNotStartDigit = NewBox(QString(), QStringLiteral("removeNotStartDigit"));
    auto* names = new QGroupBox(tr("Remove if Domain:"));
    auto* namesLayout = new QFormLayout(names);
    namesLayout->addRow(tr("Starts with Digits:"), m_pStartDigit);
    namesLayout->addRow(tr("Starts with:"), m_pStart);
    namesLayout->addRow(tr("Ends with:"), m_pEnd);
    namesLayout->addRow(tr("Contain:"), m_pContain);
    namesLayout->addRow(tr("Is exactly:"), m_pExactly);
    namesLayout->addRow(tr("Not Contain:"), m_pNotContain);
    namesLayout->addRow(tr("Not Ends with:"), m_pNotEnd);
    namesLayout->addRow(tr("Not Starts with:"), m_pNotStart);
    namesLayout->addRow(tr("Not Starts with Digits:"), m_pNotStartDigit);

    // ---- Remove if: the site states, registration and expiry
    auto* remove = new QGroupBox(tr("Remove if"));
    auto* removeLayout = new QGridLayout(remove);
    for (std::size_t i = 0; i < kStateBoxes.size(); ++i) {
        m_states[i] = NewBox(FromUtf8(kStateBoxes[i].caption),
                             QStringLiteral("state%1").arg(kStateBoxes[i].bit));
        removeLayout->addWidget(m_states[i], static_cast<int>(i) / 2, static_cast<int>(i) % 2);
    }
    // This is the first free grid row below the two-column state boxes, rounded up. Seven boxes
    // fill rows 0 to 3, giving row 4, and the registration, expiry, web-graph and rank rows then
    // take row to row + 3.
    const int row = static_cast<int>(kStateBoxes.size() + 1) / 2;
    m_pRegistered = NewBox(tr("All"), QStringLiteral("eliminateRegistered"));
    removeLayout->addWidget(new QLabel(tr("Eliminate Registered")), row, 0);
    removeLayout->addWidget(m_pRegistered, row, 1);
    m_pExpire = NewEdit("expireMoreThan", 32767);
    m_pExpire->setText(QStringLiteral("0"));
    auto* expireRow = new QHBoxLayout;
    expireRow->addWidget(m_pExpire);
    expireRow->addWidget(new QLabel(tr("days")));
    removeLayout->addWidget(new QLabel(tr("Expire in more than:")), row + 1, 0);
    removeLayout->addLayout(expireRow, row + 1, 1);
    // The link signals of the install folder's store (the web graph's domain ranks).
    m_pInWebGraph = NewBox(tr("Keep only domains in the web graph"), QStringLiteral("inWebGraph"));
    removeLayout->addWidget(m_pInWebGraph, row + 2, 0, 1, 2);
    m_pRankBetter = NewEdit("rankBetterThan", 10);
    m_pRankBetter->setText(QStringLiteral("0"));
    m_pRankBetter->setToolTip(
        tr("Keep only domains whose web graph rank is better (a smaller "
           "number) than this; 0 keeps every rank"));
    removeLayout->addWidget(new QLabel(tr("Keep only rank better than:")), row + 3, 0);
    removeLayout->addWidget(m_pRankBetter, row + 3, 1);
    // The stretch row below the last rule keeps the rules packed at the top when the page is
    // taller than they need.
    removeLayout->setRowStretch(row + 4, 1);

    // ---- the commands
    m_pSave = NewButton(tr("Save Filter"), "saveFilter");
    m_pNames = new DropDownCombo;
    m_pNames->setObjectName(QStringLiteral("filterNames"));
    // The combo is editable so a name can be typed for Delete Filter. NoInsert keeps Enter from
    // adding the typed text, so the list holds only names added through AddName.
    m_pNames->setEditable(true);
    m_pNames->setInsertPolicy(QComboBox::NoInsert);
    m_pNames->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_pNames->setMinimumContentsLength(16);
    m_pDeleteFilter = NewButton(tr("Delete Filter"), "deleteFilter");
    m_pDeleteFilter->setToolTip(tr("Delete the saved filter named in the list"));
    // The button stays off until a name is typed or chosen. The editTextChanged handler below
    // keeps it in step with the text.
    m_pDeleteFilter->setEnabled(false);
    m_pExecute = NewButton(tr("EXECUTE!"), "execute");

    m_pExecute->setDefault(true);
    m_pDelete = NewButton(tr("Delete Selected"), "deleteSelected");
    auto* commands = new QHBoxLayout;
    commands->addWidget(m_pSave);
    commands->addWidget(m_pNames, 1);
    commands->addWidget(m_pDeleteFilter);
    commands->addWidget(m_pExecute);
    commands->addWidget(m_pDelete);

    auto* groups = new QHBoxLayout;
    groups->addWidget(include);
    groups->addWidget(names);
    groups->addWidget(remove);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(commands);

    connect(m_pExecute, &QPushButton::clicked, this, &PageFilter::Execute);
    connect(m_pSave, &QPushButton::clicked, this, &PageFilter::SaveFilter);
    connect(m_pDeleteFilter, &QPushButton::clicked, this, &PageFilter::DeleteFilter);
    connect(m_pNames, &QComboBox::editTextChanged, this, [this](const QString& text) {
        // Trims the same way DeleteFilter does, so a name made only of spaces never enables the
        // button.
        m_pDeleteFilter->setEnabled(!text.trimmed().isEmpty());
    });
    connect(m_pDelete, &QPushButton::clicked, this, &PageFilter::DeleteSelected);
    // The list is filled from the database just before it first opens, not when the page is built.
    connect(m_pNames, &DropDownCombo::aboutToDropDown, this, &PageFilter::FillNames);
    // activated comes from a user's choice, so picking a name loads that saved filter into the
    // page.
    connect(m_pNames, &QComboBox::activated, this,
            [this](int index) { LoadFilter(m_pNames->itemText(index)); });
}

// Copies the checkboxes as they stand. It then checks the seven texts in page order, followed by
// the day count and the rank. The first field that refuses stops the read and keeps the focus.
// nullopt means nothing should run.
std::optional<FilterChoices> PageFilter::ReadChoices() {
    FilterChoices choices;
    for (std::size_t i = 0; i < m_zones.size(); ++i) {
        choices.zones[i] = m_zones[i]->isChecked();
    }
    for (std::size_t i = 0; i < m_listed.size(); ++i) {
        choices.listed[i] = m_listed[i]->isChecked();
    }
    for (std::size_t i = 0; i < m_states.size(); ++i) {
        choices.states[i] = m_states[i]->isChecked();
    }
    choices.removeStartDigit = m_pStartDigit->isChecked();
    choices.removeNotStartDigit = m_pNotStartDigit->isChecked();
    choices.eliminateRegistered = m_pRegistered->isChecked();
    // The texts in the order of the page, then the day count.
    const std::pair<QLineEdit*, std::string*> texts[] = {
        {m_pStart, &choices.removeStart},           {m_pEnd, &choices.removeEnd},
        {m_pContain, &choices.removeContain},       {m_pExactly, &choices.removeExactly},
        {m_pNotContain, &choices.removeNotContain}, {m_pNotEnd, &choices.removeNotEnd},
        {m_pNotStart, &choices.removeNotStart}};
    for (const auto& [edit, field] : texts) {
        const std::optional<QString> text = ReadTextField(edit, kMaxRuleText);
        if (!text) {
            return std::nullopt;
        }
        *field = text->toStdString();
    }
    // The day count must lie within 0 to kMaxExpireDays and the rank within 0 to kMaxRankRule. A
    // non-number or an out-of-range value refuses that field.
    const std::optional<int> days = ReadIntegerField(m_pExpire, 0, kMaxExpireDays);
    if (!days) {
        return std::nullopt;
    }
    choices.expireMoreThan = *days;
    const std::optional<int> rank = ReadIntegerField(m_pRankBetter, 0, kMaxRankRule);
    if (!rank) {
        return std::nullopt;
    }
    choices.rankBetterThan = *rank;
    choices.keepInWebGraph = m_pInWebGraph->isChecked();
    return choices;
}

// Writes every field from the choices without checking them. The two numbers are shown as decimal
// text.
void PageFilter::ShowChoices(const FilterChoices& choices) {
    for (std::size_t i = 0; i < m_zones.size(); ++i) {
        m_zones[i]->setChecked(choices.zones[i]);
    }
    for (std::size_t i = 0; i < m_listed.size(); ++i) {
        m_listed[i]->setChecked(choices.listed[i]);
    }
    for (std::size_t i = 0; i < m_states.size(); ++i) {
        m_states[i]->setChecked(choices.states[i]);
    }
    m_pStartDigit->setChecked(choices.removeStartDigit);
    m_pNotStartDigit->setChecked(choices.removeNotStartDigit);
    m_pRegistered->setChecked(choices.eliminateRegistered);
    m_pStart->setText(QString::fromStdString(choices.removeStart));
    m_pEnd->setText(QString::fromStdString(choices.removeEnd));
    m_pContain->setText(QString::fromStdString(choices.removeContain));
    m_pExactly->setText(QString::fromStdString(choices.removeExactly));
    m_pNotContain->setText(QString::fromStdString(choices.removeNotContain));
    m_pNotEnd->setText(QString::fromStdString(choices.removeNotEnd));
    m_pNotStart->setText(QString::fromStdString(choices.removeNotStart));
    m_pExpire->setText(QString::number(choices.expireMoreThan));
    m_pInWebGraph->setChecked(choices.keepInWebGraph);
    m_pRankBetter->setText(QString::number(choices.rankBetterThan));
}

void PageFilter::Execute() {
    const std::optional<FilterChoices> choices = ReadChoices();
    if (!choices) {
        return;
    }
    // The filter deletes at once every row that fails its rules: the user agrees first.
    // Without the web graph's ranks every domain would read as outside it: nothing starts.
    if ((choices->keepInWebGraph || choices->rankBetterThan > 0) && !m_doc.HasWebGraph()) {
        MessageBox::Show(this,
                         tr("The web graph rules need the web graph's domain ranks, and none "
                            "are imported yet: import them with Tools > Link Signals."),
                         QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    // Counts the rows now in the evaluation table, Temp.
    const int rows = m_doc.CountRows("Temp");
    // An empty table is filtered without asking. Otherwise Confirm may skip the question if the
    // user earlier ticked its box under the key RunFilter.
    if (rows > 0 &&
        !MessageBox::Confirm(this,
                             tr("The filter deletes the domains that fail its rules from Domain "
                                "Evaluation, which holds %1 now. Run it?")
                                 .arg(DomainGrid::DomainCount(static_cast<std::size_t>(rows))),
                             QStringLiteral("RunFilter"))) {
        return;
    }
    // The document takes ownership of the filter built from the checked choices and starts it.
    m_doc.StartFilter(std::make_unique<StFilter>(MakeExecutionFilter(*choices)));
}

void PageFilter::SaveFilter() {
    // Fields are checked before the name is asked, so an invalid page never opens the name dialog.
    const std::optional<FilterChoices> choices = ReadChoices();
    if (!choices) {
        return;
    }
    const StFilter record = MakeSavedFilter(*choices);
    const std::optional<QString> name = AskNameDialog::Ask(this);
    // A filter saved without a name could never be chosen again.
    if (!name || name->isEmpty() || !m_doc.HasDatabase()) {
        return;
    }
    // A failed write is shown by the window, with its reason; only a saved name joins the
    // list.
    if (m_doc.SaveFilter(name->toStdString(), record) == DBR_OK) {
        // AddName puts the new name in its sorted place in the list.
        AddName(*name);
    }
}

void PageFilter::DeleteFilter() {
    const QString name = m_pNames->currentText().trimmed();
    if (name.isEmpty() || !m_doc.HasDatabase()) {
        return;
    }
    if (MessageBox::Show(this, tr("Delete the saved filter \"%1\"?").arg(name),
                         QMessageBox::Yes | QMessageBox::Cancel,
                         QMessageBox::Question) != QMessageBox::Yes) {
        return;
    }
    // A failed write is shown by the window, with its reason.
    const int rc = m_doc.DeleteFilter(name.toStdString());
    // DBR_NOT_FOUND gets its own notice here. Any other failure returns quietly.
    if (rc == DBR_NOT_FOUND) {
        MessageBox::Show(this, tr("There is no saved filter named \"%1\".").arg(name),
                         QMessageBox::Ok, QMessageBox::Information);
        return;
    }
    if (rc != DBR_OK) {
        return;
    }
    const int at = m_pNames->findText(name, Qt::MatchFixedString);  // names ignore case
    if (at >= 0) {
        m_pNames->removeItem(at);
    }
    // Clearing the text also disables Delete Filter through the editTextChanged handler.
    m_pNames->setEditText(QString());
}

void PageFilter::FillNames() {
    // A list that already has entries is never reloaded, and names saved later arrive through
    // AddName. With no database the list stays empty, so the next drop-down tries again.
    if (m_pNames->count() > 0 || !m_doc.HasDatabase()) {
        return;
    }
    const std::vector<std::string> names = m_doc.FilterNames();
    // The typed text is saved before inserting, because adding items to an empty editable combo
    // can change its current text.
    const QString typed = m_pNames->currentText();
    for (const std::string& name : names) {
        AddName(QString::fromStdString(name));
    }
    // Filling the list must not replace what the user typed.
    m_pNames->setEditText(typed);
}

void PageFilter::LoadFilter(const QString& name) {
    if (name.isEmpty() || !m_doc.HasDatabase()) {
        return;
    }
    // When the document returns null, the page is left as it was.
    const std::unique_ptr<StFilter> saved = m_doc.LoadFilter(name.toStdString());
    if (saved) {
        ShowChoices(ChoicesFromSaved(*saved));
    }
}

void PageFilter::DeleteSelected() {
    // The grid itself deletes whichever rows are selected in the frame's evaluation grid.
    m_frame.EvaluationGrid()->DeleteSelected();
}

// Inserts after every entry that compares equal or lower, ignoring case, which keeps the list
// sorted. With "alpha" and "Delta" listed, "beta" goes to index 1, and a later "Beta" lands after
// that "beta".
void PageFilter::AddName(const QString& name) {
    int at = 0;
    while (at < m_pNames->count() &&
           QString::compare(m_pNames->itemText(at), name, Qt::CaseInsensitive) <= 0) {
        ++at;
    }
    m_pNames->insertItem(at, name);
}

void PageFilter::keyPressEvent(QKeyEvent* event) {
    // Return and Enter are consumed here whether or not they run the filter. Any other key goes on
    // to QWidget.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter in the name box chooses the typed name there; it does not run the filter.
        QWidget* focus = focusWidget();
        // isAncestorOf also covers the combo's own line edit, which holds the focus while a name
        // is typed.
        if (focus != m_pNames && !m_pNames->isAncestorOf(focus)) {
            m_pExecute->click();
        }
        return;
    }
    QWidget::keyPressEvent(event);
}
