/*
 * Builds the search page from three side-by-side groups: imports (text file, listing download,
 * drop list, zone diff), the engines to search, and the Find Domains form. Each button validates
 * the fields it needs and hands a request, job or source to the document, and a failed field stops
 * it before anything starts. The engine boxes are stored in the order of kEngines, so the request
 * lists engines in that order whatever the display order. SetBatchRunning disables Find Now while
 * another batch runs.
 */
#include "ui/PageSearch.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/CVexmoorDoc.h"
#include "db/ColumnCatalogue.h"
#include "db/DbResult.h"
#include "db/TextImport.h"
#include "jobs/CzdsRules.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/PageFields.h"

namespace {

// This struct lives in an unnamed namespace, so it does not clash with PagePopular::EngineBox.
struct EngineBox {
    std::string_view name;  // the engine's name in table Engines, handed to the search
    const char* caption;    // what the box says
    const char* objectName;
    bool checked;
};

// In the order the names are handed over; the boxes are laid out in `kDisplayOrder`.
constexpr std::array<EngineBox, PageSearch::kEngineCount> kEngines{{
    {kEngineNames[0], "MSN", "engineMsn", true},
    {kEngineNames[1], "Google", "engineGoogle", false},
    {kEngineNames[2], "AOL", "engineAol", false},
    {kEngineNames[3], "altavista", "engineAltavista", false},
    {kEngineNames[4], "hotbot", "engineHotbot", false},
    {kEngineNames[5], "AllTheWeb", "engineAllTheWeb", true},
    {kEngineNames[6], "alexa", "engineAlexa", false},
    {kEngineNames[7], "Yahoo", "engineYahoo", true},
    {kEngineNames[8], "dmoz", "engineDmoz", false},
}};
// Each value is an index into kEngines in display order: Yahoo, index 7, is shown third, after MSN
// and Google.
constexpr std::array<int, PageSearch::kEngineCount> kDisplayOrder{0, 1, 7, 2, 3, 4, 5, 6, 8};

// The "Download" codes of the name conditions, by combo-box item.
const QStringList kCond1Codes{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
// The "don't" items carry negative codes: item 3, "don't contain", maps to "-1" and item 5, "don't
// end with", maps to "-3".
const QStringList kCond2Codes{QStringLiteral("1"),  QStringLiteral("2"),  QStringLiteral("3"),
                              QStringLiteral("-1"), QStringLiteral("-2"), QStringLiteral("-3")};
// The day texts of the "In the last:" buttons.
const QStringList kDayTexts{QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("30"),
                            QStringLiteral("60")};

QLineEdit* NewEdit(const QString& objectName, const QString& text = {}) {
    auto* edit = new QLineEdit(text);
    edit->setObjectName(objectName);
    return edit;
}

std::string Std(const QLineEdit* edit) {
    return edit->text().toStdString();
}

// An index outside the list, such as -1 for an empty combo box, gives an empty code.
QString CodeOf(const QComboBox* combo, const QStringList& codes) {
    const int index = combo->currentIndex();
    return index >= 0 && index < codes.size() ? codes[index] : QString();
}

}  // namespace

// The tooltip explains why Find Now is disabled while a batch runs; an empty string removes it
// once the batch is over.
void PageSearch::SetBatchRunning(bool running) {
    m_pFindNow->setEnabled(!running);
    m_pFindNow->setToolTip(running ? tr("A task is running: a search can start once it has "
                                        "ended or been stopped.")
                                   : QString());
}

PageSearch::PageSearch(CVexmoorDoc& doc, QWidget* parent) : QWidget(parent), m_doc(doc) {
    setObjectName(QStringLiteral("pageSearch"));
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(CreateImportGroup());
    layout->addWidget(CreateEngineGroup());
    layout->addWidget(CreateFindGroup());
}

QWidget* PageSearch::CreateImportGroup() {
    auto* group = new QGroupBox(tr("Import"));
    auto* layout = new QVBoxLayout(group);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(tr("From TXT file:")));
    auto* browse = new QPushButton(tr("Browse"));
    browse->setObjectName(QStringLiteral("browse"));
    connect(browse, &QPushButton::clicked, this, &PageSearch::OnBrowse);
    fileRow->addWidget(browse);
    layout->addLayout(fileRow);

    layout->addWidget(new QLabel(tr("Placed on:")));
    m_pStatus = new QButtonGroup(this);
    const QStringList statuses{tr("Deleted, OnHold"), tr("Deleted"), tr("OnHold")};
    // Ids 0 to 2 follow the caption order, and 0 ("Deleted, OnHold") starts checked.
    for (int i = 0; i < statuses.size(); ++i) {
        auto* button = new QRadioButton(statuses[i]);
        button->setObjectName(QStringLiteral("status%1").arg(i));
        m_pStatus->addButton(button, i);
        layout->addWidget(button);
    }
    m_pStatus->button(0)->setChecked(true);

    layout->addWidget(new QLabel(tr("In the last:")));
    m_pDays = new QButtonGroup(this);
    const QStringList days{tr("24 hours"), tr("7 days"), tr("30 days"), tr("60 days")};
    auto* dayGrid = new QGridLayout;
    for (int i = 0; i < days.size(); ++i) {
        auto* button = new QRadioButton(days[i]);
        button->setObjectName(QStringLiteral("days%1").arg(kDayTexts[i]));
        // The id is the index into kDayTexts, which the click handler reads: id 2 gives "30", and
        // the object name of that button is "days30".
        m_pDays->addButton(button, i);
        dayGrid->addWidget(button, i / 2, i % 2);
    }
    m_pDays->button(3)->setChecked(true);
    // Only a click changes the day text, so the buttons and the text start and stay together.
    connect(m_pDays, &QButtonGroup::idClicked, this, [this](int id) { m_strDays = kDayTexts[id]; });
    layout->addLayout(dayGrid);

    m_pCond1 = new QComboBox;
    m_pCond1->setObjectName(QStringLiteral("cond1"));
    m_pCond1->addItems({tr("contain"), tr("start with"), tr("end with")});
    m_pText1 = NewEdit(QStringLiteral("text1"));
    m_pCond2 = new QComboBox;
    m_pCond2->setObjectName(QStringLiteral("cond2"));
    m_pCond2->addItems({tr("contain"), tr("start with"), tr("end with"), tr("don't contain"),
                        tr("don't start with"), tr("don't end with")});
    m_pText2 = NewEdit(QStringLiteral("text2"));
    auto* names = new QGridLayout;
    names->addWidget(m_pCond1, 0, 0);
    names->addWidget(m_pText1, 0, 1);
    names->addWidget(m_pCond2, 1, 0);
    names->addWidget(m_pText2, 1, 1);
    layout->addLayout(names);

    auto* download = new QPushButton(tr("Download"));
    download->setObjectName(QStringLiteral("download"));
    connect(download, &QPushButton::clicked, this, &PageSearch::OnDownload);
    layout->addWidget(download);

    // Drop lists: a registry's list, a drop-catcher's CSV or a listing site's export.
    layout->addWidget(new QLabel(tr("Drop lists (file or URL):")));
    auto* dropRow = new QHBoxLayout;
    m_pDropSource = new QLineEdit;
    m_pDropSource->setObjectName(QStringLiteral("dropSource"));
    dropRow->addWidget(m_pDropSource);
    auto* dropBrowse = new QPushButton(tr("..."));
    dropBrowse->setObjectName(QStringLiteral("dropBrowse"));
    // The chosen path only fills the text field; a cancelled dialog leaves the field as it was,
    // and nothing is imported until Import list is pressed.
    connect(dropBrowse, &QPushButton::clicked, this, [this] {
        const QString path = FileDialog::GetOpenFileName(
            this, tr("Open"), QString(), tr("Drop lists (*.txt *.csv *.json *.gz);;All Files (*)"));
        if (!path.isEmpty()) {
            m_pDropSource->setText(path);
        }
    });
    dropRow->addWidget(dropBrowse);
    layout->addLayout(dropRow);
    m_pDropFormat = new QComboBox;
    m_pDropFormat->setObjectName(QStringLiteral("dropFormat"));
    // The item order must match kFormats in OnImportDropList, index for index.
    m_pDropFormat->addItems({tr("automatic"), QStringLiteral("nask"), QStringLiteral("nominet"),
                             QStringLiteral("iis"), QStringLiteral("dropcatch"),
                             QStringLiteral("csv"), QStringLiteral("list")});
    layout->addWidget(m_pDropFormat);
    auto* dropImport = new QPushButton(tr("Import list"));
    dropImport->setObjectName(QStringLiteral("dropImport"));
    connect(dropImport, &QPushButton::clicked, this, &PageSearch::OnImportDropList);
    layout->addWidget(dropImport);
    // Zone diff: today's zone files of the TLDs from ICANN's zone-file service, compared with
    // the ones kept from before.
    layout->addWidget(new QLabel(tr("Zone diff (TLDs from CZDS):")));
    auto* zoneRow = new QHBoxLayout;
    m_pZoneTlds = new QLineEdit;
    m_pZoneTlds->setObjectName(QStringLiteral("zoneTlds"));
    m_pZoneTlds->setPlaceholderText(QStringLiteral("com,net"));
    m_pZoneTlds->setToolTip(
        tr("The zones to fetch, comma-separated; the account is CzdsUser= and CzdsPassword= of "
           "services.ini"));
    zoneRow->addWidget(m_pZoneTlds);
    auto* zoneDiff = new QPushButton(tr("Zone diff"));
    zoneDiff->setObjectName(QStringLiteral("zoneDiff"));
    connect(zoneDiff, &QPushButton::clicked, this, &PageSearch::OnZoneDiff);
    zoneRow->addWidget(zoneDiff);
    layout->addLayout(zoneRow);
    layout->addStretch();
    return group;
}

void PageSearch::OnImportDropList() {
    // An empty or all-blank source does nothing, with no message.
    const QString source = m_pDropSource->text().trimmed();
    if (source.isEmpty()) {
        return;
    }
    // The combo box lists the layouts in the order of their names, "automatic" first.
    static constexpr std::array<DropFormat, 7> kFormats{
        DropFormat::Auto,      DropFormat::Nask, DropFormat::Nominet, DropFormat::Iis,
        DropFormat::DropCatch, DropFormat::Csv,  DropFormat::List};
    // Clamping keeps the array index in range; -1 (no current item) becomes 0, which is automatic.
    const int index = std::clamp(m_pDropFormat->currentIndex(), 0, 6);
    // A job of its own: progress and Stop as for every batch; the window shows at the
    // batch's end what it read, or why it stored nothing.
    m_doc.StartDropListImport(source.toStdString(), kFormats[index]);
}

void PageSearch::OnZoneDiff() {
    std::vector<std::string> tlds;
    // A returned text means the list could not be read and holds the message; otherwise `tlds`
    // holds the zones.
    const std::optional<std::string> unread = ReadTldList(m_pZoneTlds->text().toStdString(), tlds);
    std::string refused;  // why the document did not start it (no account)
    // Returns early only when the list was read and the document started the fetch.
    if (!unread && m_doc.StartCzds(tlds, false, refused)) {
        return;
    }
    // Shows either the reading error or the document's reason for refusing, then puts the cursor
    // back in the zones field.
    MessageBox::Show(this, QString::fromStdString(unread.value_or(refused)), QMessageBox::Ok);
    m_pZoneTlds->setFocus();
}

QWidget* PageSearch::CreateEngineGroup() {
    auto* group = new QGroupBox(tr("Search in"));
    auto* layout = new QVBoxLayout(group);
    // A click on a box only toggles it.
    for (int index : kDisplayOrder) {
        const EngineBox& engine = kEngines[index];
        auto* box = new QCheckBox(QString::fromLatin1(engine.caption));
        box->setObjectName(QString::fromLatin1(engine.objectName));
        box->setChecked(engine.checked);
        m_engines[index] = box;
        layout->addWidget(box);
    }
    layout->addStretch();
    return group;
}

QWidget* PageSearch::CreateFindGroup() {
    auto* group = new QGroupBox(tr("Find Domains"));
    auto* form = new QGridLayout(group);

    m_pPages = NewEdit(QStringLiteral("pages"), QStringLiteral("1"));
    m_pPages->setMaximumWidth(40);
    auto* pagesRow = new QHBoxLayout;
    pagesRow->addWidget(new QLabel(tr("number")));
    pagesRow->addWidget(m_pPages);
    pagesRow->addWidget(new QLabel(tr("pages")));
    pagesRow->addStretch();
    form->addLayout(pagesRow, 0, 0, 1, 2);

    m_pStartAddress = NewEdit(QStringLiteral("startAddress"), QStringLiteral("www."));
    m_pKeyword = NewEdit(QStringLiteral("keyword"));
    m_pUrlIncluding = NewEdit(QStringLiteral("urlIncluding"));
    m_pUrlExcluding = NewEdit(QStringLiteral("urlExcluding"));
    m_pPageIncluding = NewEdit(QStringLiteral("pageIncluding"));
    m_pPageExcluding = NewEdit(QStringLiteral("pageExcluding"));
    // The & in each caption, together with setBuddy, makes Alt plus that letter move the focus to
    // the edit beside it.
    const std::array<std::pair<QString, QLineEdit*>, 6> rows{{
        {tr("Starting &Address:"), m_pStartAddress},
        {tr("Starting &Keyword:"), m_pKeyword},
        {tr("URL &Including:"), m_pUrlIncluding},
        {tr("URL &Excluding:"), m_pUrlExcluding},
        {tr("Page In&cluding:"), m_pPageIncluding},
        {tr("Page E&xcluding:"), m_pPageExcluding},
    }};
    int row = 1;
    for (const auto& [caption, edit] : rows) {
        auto* label = new QLabel(caption);
        label->setBuddy(edit);
        form->addWidget(label, row, 0);
        form->addWidget(edit, row, 1);
        ++row;
    }

    m_pFindNow = new QPushButton(tr("Find Now!"));
    m_pFindNow->setObjectName(QStringLiteral("findNow"));
    m_pFindNow->setDefault(true);
    connect(m_pFindNow, &QPushButton::clicked, this, &PageSearch::OnFindNow);
    form->addWidget(m_pFindNow, row, 1, Qt::AlignRight);
    return group;
}

void PageSearch::keyPressEvent(QKeyEvent* event) {
    // Only a bare Return or Enter clicks Find Now; with Shift or another modifier the key goes to
    // the default QWidget handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        m_pFindNow->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool PageSearch::ValidateValues() {
    // The page count must be an integer from kMinPages to kMaxPages.
    if (!ReadIntegerField(m_pPages, kMinPages, kMaxPages)) {
        return false;
    }
    // Address, keyword and URL fields are limited to kMaxShortText and the page-text fields to
    // kMaxLongText; the first field that fails stops the check.
    const std::array<std::pair<QLineEdit*, int>, 6> limits{{
        {m_pStartAddress, kMaxShortText},
        {m_pKeyword, kMaxShortText},
        {m_pUrlIncluding, kMaxShortText},
        {m_pUrlExcluding, kMaxShortText},
        {m_pPageIncluding, kMaxLongText},
        {m_pPageExcluding, kMaxLongText},
    }};
    for (const auto& [edit, limit] : limits) {
        if (!ReadTextField(edit, limit)) {
            return false;
        }
    }
    return true;
}

std::unique_ptr<StHarvestJob> PageSearch::BuildSearchRequest() {
    if (!ValidateValues()) {
        return nullptr;
    }
    // A start address shorter than kMinAddress counts as no address.
    const bool hasAddress = m_pStartAddress->text().size() >= kMinAddress;
    if (m_pKeyword->text().isEmpty() && !hasAddress) {
        MessageBox::Show(this, tr("Error: Starting Keyword or Address must be entered!"),
                         QMessageBox::Ok, QMessageBox::Warning);
        return nullptr;
    }
    auto request = std::make_unique<StHarvestJob>();
    for (std::size_t i = 0; i < m_engines.size(); ++i) {
        if (m_engines[i]->isChecked()) {
            request->pStrEngines.emplace_back(kEngines[i].name);
        }
    }
    // An address alone is enough even with no engine checked. A keyword with no engine returns
    // nothing silently, without a message.
    if (!hasAddress && request->EngineCount() == 0) {
        return nullptr;  // a keyword with no engine to ask: nothing to do
    }
    // The field holds a page count, and the request stores one less: "1" becomes 0 and "5" becomes
    // 4. The earlier validation makes the integer parse safe to rely on.
    request->nPages = m_pPages->text().trimmed().toInt() - 1;
    request->strStartAddress = Std(m_pStartAddress);
    request->strKeyword = Std(m_pKeyword);
    request->strUrlIncluding = Std(m_pUrlIncluding);
    request->strUrlExcluding = Std(m_pUrlExcluding);
    request->strPageIncluding = Std(m_pPageIncluding);
    request->strPageExcluding = Std(m_pPageExcluding);
    return request;
}

std::unique_ptr<StListingRequest> PageSearch::BuildListingRequest() {
    if (!ValidateValues()) {
        return nullptr;
    }
    auto request = std::make_unique<StListingRequest>();
    // With no status button checked, checkedId is -1 and max turns it into "0", the first status.
    request->strStatus = QString::number(std::max(m_pStatus->checkedId(), 0)).toStdString();
    // The day text comes from the last clicked day button, not from the group's checked id.
    request->strDays = m_strDays.toStdString();
    request->strText1 = Std(m_pText1);
    request->strCond1 = CodeOf(m_pCond1, kCond1Codes).toStdString();
    request->strText2 = Std(m_pText2);
    request->strCond2 = CodeOf(m_pCond2, kCond2Codes).toStdString();
    return request;
}

void PageSearch::OnFindNow() {
    // A null request means a field failed or there was nothing to search, so the document is not
    // called.
    if (auto request = BuildSearchRequest()) {
        m_doc.StartFindDomains(std::move(request));
    }
}

void PageSearch::OnDownload() {
    if (auto request = BuildListingRequest()) {
        m_doc.StartSiteImport(std::move(request));
    }
}

void PageSearch::OnBrowse() {
    const QString path = FileDialog::GetOpenFileName(this, tr("Open"), QString(),
                                                     tr("TXT Files (*.txt);;All Files (*)"));
    if (path.isEmpty()) {
        return;
    }
    // A path the dialog returned but that is not a regular file is reported here, before the
    // document is asked to read it.
    if (!QFileInfo(path).isFile()) {
        MessageBox::Show(this, tr("%1\nFile not found.").arg(path), QMessageBox::Ok);
        return;
    }
    std::size_t skipped = 0;
    // A failure is shown by the window, with its reason.
    if (m_doc.ImportTextFile(path.toStdString(), &skipped) == DBR_OK && skipped > 0) {
        MessageBox::Show(this,
                         tr("%1\n%2.").arg(path, QString::fromStdString(SkippedLinesText(skipped))),
                         QMessageBox::Ok, QMessageBox::Information);
    }
}
