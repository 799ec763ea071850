/*
 * A table view over one domain table, "Temp" or "Main", whose rows DomainTableModel reads through
 * the CVexmoorDoc in m_pDoc. Column widths and the chosen extra columns are kept in QSettings
 * under keys per table, while the column order lives in g_Settings and is shared by both grids.
 * Sorting, deleting, editing and adding work by calling the document and then reading the rows
 * again. Clicks and the context menu open addresses only through OpenUrl, which turns away
 * anything that is not a browser address. Without a document that has a database open, the actions
 * do nothing.
 */
#include "ui/DomainGrid.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QSettings>
#include <QStyle>
#include <algorithm>
#include <memory>

#include "app/BrowserUrl.h"
#include "app/CVexmoorDoc.h"
#include "app/FrontEnd.h"
#include "app/Settings.h"
#include "base/DateText.h"
#include "db/ColumnCatalogue.h"
#include "db/EngineRules.h"
#include "ui/BusyCursor.h"
#include "ui/Clipboard.h"
#include "ui/DomainTableModel.h"
#include "ui/MessageBox.h"
#include "ui/RecordDialog.h"

namespace {

// Stored URLs carry no scheme: typed ones lose this prefix, and it is put back when a domain is
// opened.
constexpr std::string_view kHttp = "http://";
constexpr std::string_view kWww = "www.";

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A URL typed with its scheme is stored without it, and without a closing slash or dot.
std::string WithoutHttp(const QString& url) {
    std::string text = url.trimmed().toStdString();
    if (std::string_view(text).starts_with(kHttp)) {
        text.erase(0, kHttp.size());
    }
    while (!text.empty() && (text.back() == '/' || text.back() == '.')) {
        text.pop_back();
    }
    return text;
}

StRecordEdit RecordFrom(const RecordDialog& dialog) {
    StRecordEdit record;
    record.URL = WithoutHttp(dialog.Url());
    // Only an expiry the user set is copied; any other choice leaves the record's ExpiryDate at
    // its default.
    if (dialog.Expiry().kind == ExpiryChoice::Kind::Set) {
        record.ExpiryDate = dialog.Expiry().iso;
    }
    record.RegAvailable = dialog.Available();
    record.Monitoring = dialog.Monitoring();
    record.Notes = dialog.Notes().toStdString();
    return record;
}

}  // namespace

DomainGrid::DomainGrid(std::string table, QWidget* parent)
    : QTableView(parent), m_strTable(std::move(table)), m_pModel(new DomainTableModel(this)) {
    setModel(m_pModel);
    // Cells are never edited in place; changes go through the Edit and New dialogs.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setShowGrid(true);
    setWordWrap(false);
    // The view does not sort; SortByColumn reads the rows again from the database in the chosen
    // order.
    setSortingEnabled(false);

    // Row heights never follow the contents: measuring 100,000 rows takes seconds.
    QHeaderView* rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    // The fixed height follows the font: a 16-pixel font gives 20-pixel rows.
    rows->setDefaultSectionSize(fontMetrics().height() + 4);
    rows->hide();

    QHeaderView* columns = horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setStretchLastSection(false);
    columns->setHighlightSections(false);
    columns->setSectionsClickable(true);
    columns->setSectionsMovable(true);
    SizeColumns();
    // Sizing runs before hiding, so that every column, hidden ones included, has its saved or
    // font-based width first.
    ApplyShownColumns();
    columns->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(columns, &QHeaderView::customContextMenuRequested, this, [this](const QPoint& at) {
        std::unique_ptr<QMenu> menu(CreateColumnMenu(this));
        menu->exec(horizontalHeader()->mapToGlobal(at));
    });
    // Widths set by the code itself (m_bSizingColumns) are not saved; only a user's drag is
    // stored.
    connect(columns, &QHeaderView::sectionResized, this, [this](int, int, int) {
        if (!m_bSizingColumns) {
            SaveColumnWidths();
        }
    });
    ApplyColumnOrder();

    connect(columns, &QHeaderView::sectionClicked, this, &DomainGrid::SortByColumn);
    connect(columns, &QHeaderView::sectionMoved, this, &DomainGrid::OnSectionMoved);
    connect(this, &QAbstractItemView::clicked, this, &DomainGrid::OnClicked);
}

// Gives a sample of a typical widest cell for each column: fixed texts for the known columns, and
// for the others a text that fits their kind.
QString DomainGrid::WidestCellText(int column) {
    switch (column) {
        case kUrlColumn:
            return QStringLiteral("www.an-expired-domain.com");
        case kExpiryDateColumn:
            return QStringLiteral("28-Sep-2026");
        case kNotesColumn:
            return QStringLiteral("a note of about thirty letters");
        case kRegAvailableColumn:
        case kMonitoringColumn:
            return QStringLiteral("Yes");
        default:
            break;
    }
    const ColumnInfo* info = FindColumn(column);
    // An unknown column is treated as ColumnKind::Count and falls to the default, which gives a
    // count-sized sample.
    switch (info != nullptr ? info->kind : ColumnKind::Count) {
        case ColumnKind::Date:
            return QStringLiteral("28-Sep-2026");
        case ColumnKind::DateTime:
            return QStringLiteral("2026-09-28T12:00:00Z");
        case ColumnKind::Text:
            return column == ColumnIndex("Status") ? QStringLiteral("pending delete")
                                                   : QStringLiteral("a registrar's name, Inc.");
        default:
            return QStringLiteral("8888888");  // a count, a listed flag shows "Yes"
    }
}

// Example: a focus margin of 1 gives a margin of 10, so text 150 pixels wide needs 160; with a
// header hint of 90 and a sort mark of 16 (106), the width is 160.
int DomainGrid::ColumnWidth(int column) const {
    // Wide enough for the header's caption with its sort mark and for a typical widest cell,
    // in the fonts in use: the widths grow with the scale factor and the font size.
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 4);
    const int cell = fontMetrics().horizontalAdvance(WidestCellText(column)) + margin;
    const int header = horizontalHeader()->sectionSizeHint(column) +
                       style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, this);
    return std::max(cell, header);
}

// Each table has its own key, e.g. "Grid/Temp/ColumnWidths", so the two grids keep separate
// widths.
QString DomainGrid::WidthsKey() const {
    return QStringLiteral("Grid/%1/ColumnWidths").arg(QString::fromStdString(m_strTable));
}

void DomainGrid::SizeColumns() {
    QHeaderView* header = horizontalHeader();
    // The widths the user last gave the columns, where there are any; the fonts' otherwise.
    const QStringList saved = QSettings(QStringLiteral("Harrowfield"), QStringLiteral("Kestrova"))
                                  .value(WidthsKey())
                                  .toStringList();
    m_bSizingColumns = true;
    for (int column = 0; column < GridColumnCount(); ++column) {
        bool ok = false;
        // The list is indexed by logical column; a missing, non-numeric or zero entry (a column
        // saved while hidden) uses the font-based width.
        const int width = column < saved.size() ? saved[column].toInt(&ok) : 0;
        header->resizeSection(column, ok && width > 0 ? width : ColumnWidth(column));
    }
    m_bSizingColumns = false;
}

// Stores the width of every column by logical index, hidden ones included, as a list of numbers.
void DomainGrid::SaveColumnWidths() {
    QStringList widths;
    for (int column = 0; column < GridColumnCount(); ++column) {
        widths.append(QString::number(horizontalHeader()->sectionSize(column)));
    }
    QSettings(QStringLiteral("Harrowfield"), QStringLiteral("Kestrova"))
        .setValue(WidthsKey(), widths);
}

QString DomainGrid::ShownKey() const {
    return QStringLiteral("Grid/%1/ShownColumns").arg(QString::fromStdString(m_strTable));
}

// Only columns from kDescribedColumnCount on can be hidden: each is shown only when its name is in
// the saved list, so with nothing saved, all of them are hidden.
void DomainGrid::ApplyShownColumns() {
    const QStringList shown = QSettings(QStringLiteral("Harrowfield"), QStringLiteral("Kestrova"))
                                  .value(ShownKey())
                                  .toStringList();
    for (int column = static_cast<int>(kDescribedColumnCount); column < GridColumnCount();
         ++column) {
        setColumnHidden(column, !shown.contains(FromUtf8(ColumnName(column))));
    }
}

bool DomainGrid::IsColumnShown(int column) const {
    return FindColumn(column) != nullptr && !isColumnHidden(column);
}

void DomainGrid::SetColumnShown(int column, bool shown) {
    // Described columns are always shown and cannot be hidden.
    if (column < static_cast<int>(kDescribedColumnCount) || FindColumn(column) == nullptr) {
        return;
    }
    setColumnHidden(column, !shown);
    // A column shown for the first time gets its width back (a hidden one has none).
    if (shown && horizontalHeader()->sectionSize(column) == 0) {
        m_bSizingColumns = true;
        horizontalHeader()->resizeSection(column, ColumnWidth(column));
        m_bSizingColumns = false;
    }
    // The whole list of shown extra columns is saved again after every change, by name, so the
    // order in which they were ticked does not matter.
    QStringList names;
    for (const ColumnInfo* info : ShownExtraColumns()) {
        names.append(FromUtf8(info->name));
    }
    QSettings(QStringLiteral("Harrowfield"), QStringLiteral("Kestrova"))
        .setValue(ShownKey(), names);
    // A column just shown has not been read yet.
    if (shown) {
        Reload();
    }
}

std::vector<const ColumnInfo*> DomainGrid::ShownExtraColumns() const {
    std::vector<const ColumnInfo*> shown;
    for (int column = static_cast<int>(kDescribedColumnCount); column < GridColumnCount();
         ++column) {
        if (!isColumnHidden(column)) {
            shown.push_back(FindColumn(column));
        }
    }
    return shown;
}

// The caller owns the returned menu; each action is ticked for a column that is shown and hides or
// shows its column when toggled.
QMenu* DomainGrid::CreateColumnMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("columnChooser"));
    for (int column = static_cast<int>(kDescribedColumnCount); column < GridColumnCount();
         ++column) {
        QAction* action = menu->addAction(FromUtf8(FindColumn(column)->caption));
        action->setObjectName(QStringLiteral("column") + FromUtf8(ColumnName(column)));
        action->setCheckable(true);
        // The check is set before the connect below, so setting the initial state does not call
        // SetColumnShown.
        action->setChecked(IsColumnShown(column));
        connect(action, &QAction::toggled, this,
                [this, column](bool checked) { SetColumnShown(column, checked); });
    }
    return menu;
}

bool DomainGrid::DatabaseOpen() const {
    return m_pDoc != nullptr && m_pDoc->HasDatabase();
}

int DomainGrid::Reload(CVexmoorDoc& doc) {
    // Only the chosen columns are read: the others cost a reload nothing.
    std::vector<bool> shown(static_cast<std::size_t>(GridColumnCount()), true);
    for (int column = static_cast<int>(kDescribedColumnCount); column < GridColumnCount();
         ++column) {
        shown[static_cast<std::size_t>(column)] = IsColumnShown(column);
    }
    // Returns the model's result, after the saved column order and the hidden columns have been
    // applied again.
    const int rc = m_pModel->Reload(doc, m_strTable, m_strSort, shown);
    ApplyColumnOrder();
    ApplyShownColumns();
    return rc;
}

void DomainGrid::Reload() {
    if (m_pDoc != nullptr && m_pDoc->HasDatabase()) {
        Reload(*m_pDoc);
    }
}

void DomainGrid::ReloadQuietly() {
    // With updates off, the grid is painted once after the reload and not while it is being
    // refilled.
    setUpdatesEnabled(false);
    Reload();
    setUpdatesEnabled(true);
}

void DomainGrid::ApplyColumnOrder() {
    QHeaderView* header = horizontalHeader();
    // Each of the first min(nColumns, kGridColumns) entries names the logical column for that
    // visual position; entries outside the header are skipped.
    const int count = std::min<int>(g_Settings.nColumns, kGridColumns);
    // The flag keeps OnSectionMoved from treating these moves as the user's and rewriting the
    // settings.
    m_bApplyingOrder = true;
    for (int position = 0; position < count; ++position) {
        const int column = g_Settings.nColumnOrder[position];
        if (column < 0 || column >= header->count()) {
            continue;
        }
        const int from = header->visualIndex(column);
        if (from != position) {
            // Example: order {2,0,1} moves column 2 from position 2 to 0, after which columns 0
            // and 1 already sit at positions 1 and 2.
            header->moveSection(from, position);
        }
    }
    m_bApplyingOrder = false;
}

// Keeps g_Settings' order in step with a column the user has dragged, taking its place in the
// order list as its old visual position.
void DomainGrid::OnSectionMoved(int column, int /*from*/, int to) {
    if (m_bApplyingOrder) {
        return;
    }
    // The header has moved the section already; the settings' order follows it, and both
    // grids are then shown in that order.
    auto& order = g_Settings.nColumnOrder;
    const int count = std::min<int>(g_Settings.nColumns, kGridColumns);
    const auto end = order.begin() + count;
    const auto found = std::find(order.begin(), end, column);
    if (found == end || to < 0 || to >= count) {
        return;
    }
    const int k = static_cast<int>(found - order.begin());
    if (k == to) {
        return;
    }
    // Example: with order {0,1,2,3}, column 1 dragged to 3 rotates entries 1..3 to {0,2,3,1};
    // column 3 dragged to 1 gives {0,3,1,2}.
    if (k < to) {
        std::rotate(order.begin() + k, order.begin() + k + 1, order.begin() + to + 1);
    } else {
        std::rotate(order.begin() + to, order.begin() + k, order.begin() + k + 1);
    }
    if (m_pDoc != nullptr) {
        m_pDoc->RefreshViews();
    }
}

void DomainGrid::SortByColumn(int column) {
    if (FindColumn(column) == nullptr) {
        return;
    }
    // The first click on a column sorts it ascending and a second click descending; resetting
    // m_nLastClicked makes a third click ascending again.
    if (column == m_nLastClicked) {
        m_nLastClicked = -1;
        m_bSortDesc = true;
    } else {
        m_nLastClicked = column;
        m_bSortDesc = false;
    }
    m_nSortColumn = column;
    // The sort text is the column's name followed by " ASC" or " DESC", passed to the model on
    // Reload.
    m_strSort = std::string(ColumnName(column)) + (m_bSortDesc ? " DESC" : " ASC");
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(column,
                                         m_bSortDesc ? Qt::DescendingOrder : Qt::AscendingOrder);
    Reload();
}

std::vector<int> DomainGrid::SelectedRows() const {
    std::vector<int> rows;
    if (selectionModel() == nullptr) {
        return rows;
    }
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    // Sorted so that the first entry is the topmost selected row, whatever order the rows were
    // selected in.
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<std::string> DomainGrid::SelectedUrls() const {
    std::vector<std::string> urls;
    for (const int row : SelectedRows()) {
        urls.emplace_back(m_pModel->Values().TextValue(row, kUrlColumn));
    }
    return urls;
}

std::string DomainGrid::FirstSelectedUrl() const {
    const std::vector<int> rows = SelectedRows();
    return rows.empty() ? std::string()
                        : std::string(m_pModel->Values().TextValue(rows.front(), kUrlColumn));
}

// Opens only browser addresses; any other address gets a message. m_opener, when set, is used
// instead of the front end; with neither, nothing opens.
void DomainGrid::OpenUrl(const std::string& url) {
    if (!IsBrowserUrl(url)) {
        MessageBox::Show(this,
                         QStringLiteral("Only http and https addresses are opened in the "
                                        "browser; this one is not:\n%1")
                             .arg(QString::fromStdString(url)),
                         QMessageBox::Ok);
        return;
    }
    if (m_opener) {
        m_opener(url);
    } else if (m_pDoc != nullptr && m_pDoc->GetFrontEnd() != nullptr) {
        m_pDoc->GetFrontEnd()->OpenUrl(url);
    }
}

void DomainGrid::OnClicked(const QModelIndex& index) {
    if (!index.isValid()) {
        return;
    }
    const GridValues& values = m_pModel->Values();
    const auto row = static_cast<std::size_t>(index.row());
    // A click selects, and a selection goes to the primary selection (middle-click paste);
    // the clipboard changes only on Copy.
    Clipboard::SetSelection(FromUtf8(values.TextValue(row, kUrlColumn)));
    // A click on a Reg Available cell holding 1 also opens the registrar's home page; a missing
    // value counts as 0.
    if (index.column() == kRegAvailableColumn &&
        values.IntValue(row, kRegAvailableColumn, 0) == 1 && m_pDoc != nullptr) {
        OpenUrl(m_pDoc->Services().RegistrarHome);
    }
}

QMenu* DomainGrid::CreateContextMenu(int column, QWidget* parent) {
    auto* menu = new QMenu(parent);
    // Items act only where they apply: with a database open, and those that work on rows
    // only while some are selected.
    const bool open = DatabaseOpen();
    const bool rows = open && !SelectedRows().empty();
    // Each action is connected with the grid as context, so it stops calling into the grid once
    // the grid is gone.
    const auto add = [this, menu](const QString& text, const char* name, bool enabled,
                                  auto command) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, command);
    };
    add(tr("Delete"), "actionDelete", rows, [this] { DeleteSelected(); });
    add(tr("Update"), "actionUpdate", rows, [this] { UpdateSelected(); });
    add(tr("Edit"), "actionEdit", rows, [this] { EditSelected(); });
    // The Temp grid offers New; the Main grid offers Return Up instead.
    if (m_strTable == "Temp") {
        add(tr("New"), "actionNew", open, [this] { NewRecord(); });
    } else {
        add(tr("Return Up"), "actionReturnUp", rows, [this] { ReturnUp(); });
    }
    menu->addSeparator();
    add(tr("Open"), "actionOpen", rows, [this] { OpenSelected(); });
    add(tr("Go Daddy"), "actionGoDaddy", rows, [this] { GoDaddy(); });
    add(tr("Go WHOIS"), "actionGoWhois", rows, [this] { GoWhois(); });
    // Enabled only from the URL column up to kSearchEngineCount, the columns that
    // ViewSearchResults turns into addresses.
    add(tr("View Search Results"), "actionViewSearchResults",
        rows && column >= kUrlColumn && column <= static_cast<int>(kSearchEngineCount),
        [this, column] { ViewSearchResults(column); });
    return menu;
}

void DomainGrid::contextMenuEvent(QContextMenuEvent* event) {
    // View Search Results goes by the column under the mouse; from the keyboard, by the
    // current cell's.
    const int column = event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()).column()
                                                                   : currentIndex().column();
    std::unique_ptr<QMenu> menu(CreateContextMenu(column, this));
    menu->exec(event->globalPos());
}

void DomainGrid::keyPressEvent(QKeyEvent* event) {
    // Both the platform's Delete shortcut and a plain Delete key delete; the table view handles
    // every other key as usual.
    if (event->matches(QKeySequence::Delete) ||
        (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier)) {
        DeleteSelected();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

QString DomainGrid::Caption() const {
    return m_strTable == "Main" ? tr("Domain Monitoring") : tr("Domain Evaluation");
}

// Example: 1 gives "1 domain", 3 gives "3 domains".
QString DomainGrid::DomainCount(std::size_t count) {
    return count == 1 ? tr("1 domain") : tr("%1 domains").arg(count);
}

void DomainGrid::DeleteSelected() {
    const std::vector<std::string> urls = SelectedUrls();
    if (!DatabaseOpen() || urls.empty()) {
        return;
    }
    if (!MessageBox::Confirm(this,
                             tr("Delete %1 from %2?").arg(DomainCount(urls.size()), Caption()),
                             QStringLiteral("DeleteRows"))) {
        return;
    }
    // The busy cursor lasts through the deletion and the reload, and is restored when the method
    // returns.
    BusyCursor busy;
    // A failure is shown by the window, with its reason.
    m_pDoc->DeleteSelected(m_strTable, urls);
    Reload();
}

void DomainGrid::UpdateSelected() {
    const std::vector<std::string> urls = SelectedUrls();
    if (!DatabaseOpen() || urls.empty()) {
        return;
    }
    // The document runs the update; the grid does not reload itself here.
    m_pDoc->StartUpdate(m_strTable, urls);
}

// Edits only the topmost selected row, even when more rows are selected.
void DomainGrid::EditSelected() {
    const std::vector<int> rows = SelectedRows();
    if (!DatabaseOpen() || rows.empty()) {
        return;
    }
    // The dialog starts from the row's values as stored.
    const GridValues& values = m_pModel->Values();
    const auto row = static_cast<std::size_t>(rows.front());
    const std::string oldUrl(values.TextValue(row, kUrlColumn));

    RecordDialog dialog(RecordDialog::Purpose::Edit, this);
    dialog.SetUrl(FromUtf8(oldUrl));
    std::optional<RegistryFacts> facts;
    m_pDoc->ListFacts(oldUrl, facts);
    dialog.SetRegistryFacts(facts);
    // A shown date that cannot be parsed leaves the dialog's calendar at its default.
    if (const auto date = ParseShownDate(values.TextValue(row, kExpiryDateColumn))) {
        dialog.SetCalendarDate(QDate(date->year, date->month, date->day));
    }
    // A missing value reads as -1, so the dialog shows Reg Available as unknown rather than No.
    const std::int64_t available = values.IntValue(row, kRegAvailableColumn, -1);
    dialog.SetAvailable(available == 1   ? std::optional<bool>(true)
                        : available == 0 ? std::optional<bool>(false)
                                         : std::nullopt);
    dialog.SetMonitoring(values.IntValue(row, kMonitoringColumn, 0) != 0);
    dialog.SetNotes(FromUtf8(values.TextValue(row, kNotesColumn)));
    if (m_strTable == "Main") {
        std::vector<HistoryRow> history;
        std::string error;
        // Only Main rows have a history; when it cannot be read, the dialog opens without one.
        if (m_pDoc->GetHistory(oldUrl, history, error)) {
            dialog.SetHistory(history);
        }
    }
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // The row is found by its old URL, so the dialog may change the URL itself.
    m_pDoc->UpdateRecord(m_strTable, oldUrl, RecordFrom(dialog));
    ReloadQuietly();
}

void DomainGrid::NewRecord() {
    if (!DatabaseOpen()) {
        return;
    }
    RecordDialog dialog(RecordDialog::Purpose::New, this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const StRecordEdit record = RecordFrom(dialog);
    // A URL the document already has is refused with a warning, and nothing is inserted.
    if (m_pDoc->UrlExists(record.URL) != 0) {
        MessageBox::Show(
            this, tr("This domain already exists in the Domain Monitoring/Evaluation Spreadsheet"),
            QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    m_pDoc->InsertRecord(m_strTable, record);
    ReloadQuietly();
}

void DomainGrid::ReturnUp() {
    const std::vector<std::string> urls = SelectedUrls();
    if (!DatabaseOpen() || m_strTable != "Main" || urls.empty()) {
        return;
    }
    BusyCursor busy;
    m_pDoc->ReturnUp(urls);
}

void DomainGrid::OpenSelected() {
    const std::string domain = FirstSelectedUrl();
    if (!DatabaseOpen() || domain.empty()) {
        return;
    }
    OpenUrl(std::string(kHttp) + domain);
}

DomainGrid::ShopSearch DomainGrid::ShopSearchFor(std::string_view domain) {
    if (domain.starts_with(kWww)) {
        domain.remove_prefix(kWww.size());
    }
    const std::string_view last = domain.substr(domain.size() >= 3 ? domain.size() - 3 : 0);
    if (last == "com" || last == "net" || last == "org") {
        // The dot and the extension go; a domain too short for both leaves no name.
        const std::size_t keep = domain.size() >= 4 ? domain.size() - 4 : 0;
        return {std::string(last), std::string(domain.substr(0, keep))};
    }
    return {"com", std::string(domain)};
}

// Opens the shop's search page (with the extension) or its WHOIS page, and puts the bare name on
// the clipboard for pasting into that page.
void DomainGrid::OpenShopPage(const std::string& base, bool withExtension) {
    const std::string domain = FirstSelectedUrl();
    if (!DatabaseOpen() || domain.empty()) {
        return;
    }
    const ShopSearch search = ShopSearchFor(domain);
    OpenUrl(withExtension ? base + "gdshop/default.asp?e=" + search.extension
                          : base + "cgi-bin/whois/whois");
    Clipboard::SetText(FromUtf8(search.name));
}

void DomainGrid::GoDaddy() {
    if (m_pDoc != nullptr) {
        OpenShopPage(m_pDoc->Services().ShopBase, true);
    }
}

void DomainGrid::GoWhois() {
    if (m_pDoc != nullptr) {
        OpenShopPage(m_pDoc->Services().WhoisBase, false);
    }
}

void DomainGrid::ViewSearchResults(int column) {
    const std::string domain = FirstSelectedUrl();
    if (!DatabaseOpen() || domain.empty()) {
        return;
    }
    std::vector<std::string> urls;
    // The URL column opens every search address the document lists for the domain; an engine's
    // column opens that engine's domain query, when the engine has a QueryLinkTo and
    // BuildDomainQuery gives an address.
    if (column == kUrlColumn) {
        urls = m_pDoc->SearchAddresses(m_strTable, domain);
    } else if (const std::size_t index = EngineIndex(ColumnName(column));
               index < kSearchEngineCount) {
        const EngineTable engines = m_pDoc->Engines();
        if (engines && index < engines->size()) {
            const StEngine& engine = (*engines)[index];
            if (!engine.QueryLinkTo.empty()) {
                if (auto url = BuildDomainQuery(engine.QueryLinkTo, engine.Name, domain)) {
                    urls.push_back(std::move(*url));
                }
            }
        }
    }
    // Each address goes through OpenUrl separately, so any that is not a browser address gets its
    // own message.
    for (const std::string& url : urls) {
        OpenUrl(url);
    }
}
