#pragma once
// The grid of one domain table ("Temp" or "Main"): a read-only table view over its own
// DomainTableModel, with fixed row heights, the columns' initial widths and the display order
// of the settings. Besides showing the rows it sorts them through the database (a header
// click), puts a clicked domain in the primary selection, reorders the columns of both grids on a
// header drag and carries the commands of its right-click menu. The 16 columns are always shown;
// the catalogue's other columns (registry facts, drop facts, link signals) only once the user
// chooses them in the header's right-click menu, the column chooser, which remembers the choice
// per table. It holds no data of its own: after
// every change it reloads its table.

#include <QTableView>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct ColumnInfo;
class CVexmoorDoc;
class DomainTableModel;
class QMenu;

class DomainGrid : public QTableView {
    Q_OBJECT

  public:
    // Opens an address in the user's browser.
    using UrlOpener = std::function<void(const std::string&)>;

    // What a shop or WHOIS search is asked for a domain: the extension whose page opens and
    // the name that goes on the clipboard for the user to paste.
    struct ShopSearch {
        std::string extension;
        std::string name;
    };

    explicit DomainGrid(std::string table, QWidget* parent = nullptr);

    // The document whose database the grid shows and whose jobs its commands start.
    void SetDocument(CVexmoorDoc* doc) { m_pDoc = doc; }
    CVexmoorDoc* Document() const { return m_pDoc; }
    // Replaces the way pages are opened (by default the document's front end).
    void SetUrlOpener(UrlOpener opener) { m_opener = std::move(opener); }

    const std::string& Table() const { return m_strTable; }
    DomainTableModel* Model() const { return m_pModel; }
    // The sort text handed to the row loader: a column name and " ASC" or " DESC"; empty for
    // the table's own order.
    const std::string& Sort() const { return m_strSort; }
    void SetSort(std::string sort) { m_strSort = std::move(sort); }

    // Reloads the rows of the table, then applies the column order of the settings. Returns
    // the manager's result code.
    int Reload(CVexmoorDoc& doc);
    // The same from the document's database; nothing without one.
    void Reload();
    // Moves the header sections into g_Settings.nColumnOrder (display position -> column).
    void ApplyColumnOrder();

    // The width a column takes when the user has not set one: its header caption and a
    // typical widest cell (WidestCellText) in the fonts in use.
    int ColumnWidth(int column) const;
    static QString WidestCellText(int column);

    // ---- the column chooser
    // True when the column is shown (the 16 always are).
    bool IsColumnShown(int column) const;
    // Shows or hides one of the columns beyond the 16, and remembers it.
    void SetColumnShown(int column, bool shown);
    // The columns beyond the 16 that are shown, in catalogue order: what an export adds.
    std::vector<const ColumnInfo*> ShownExtraColumns() const;
    // The header's right-click menu: a checkable entry per column beyond the 16. The caller
    // owns it.
    QMenu* CreateColumnMenu(QWidget* parent = nullptr);

    // The selected rows from the top down, and their domains.
    std::vector<int> SelectedRows() const;
    std::vector<std::string> SelectedUrls() const;

    // A click on the header of `column`: the first click sorts ascending, a second click on
    // the same column descending, a third ascending again; another column starts ascending.
    void SortByColumn(int column);

    // The right-click menu of this grid's table, its commands bound to the grid; `column` is
    // the column under the mouse, which View Search Results goes by. Commands that need rows
    // are disabled while none is selected. The caller owns it.
    QMenu* CreateContextMenu(int column, QWidget* parent = nullptr);

    // ---- the commands of the right-click menu (those that need a row use the selection)
    // Deletes the selected rows from the table once the user has agreed to the count (the
    // Delete key does the same).
    void DeleteSelected();
    // "Domain Evaluation" or "Domain Monitoring", as the pane is captioned.
    QString Caption() const;
    // "1 domain", "N domains".
    static QString DomainCount(std::size_t count);
    // Measures the selected domains again on all ten engines.
    void UpdateSelected();
    // Edits the first selected row in the record dialog.
    void EditSelected();
    // Adds a row to the table from the record dialog.
    void NewRecord();
    // Moves the selected rows of Domain Monitoring back to Domain Evaluation.
    void ReturnUp();
    // The first selected domain's own site.
    void OpenSelected();
    // The shop's search page for the first selected domain, its name on the clipboard.
    void GoDaddy();
    // The WHOIS search page for the first selected domain, its name on the clipboard.
    void GoWhois();
    // The engines' link-search pages for the first selected domain: every measured engine
    // for column 0, the one engine of columns 1 to 7, nothing for any other column.
    void ViewSearchResults(int column);

    // The domain without a leading "www.": for ".com", ".net" and ".org" that extension and
    // the name without it, for any other the "com" page and the whole domain.
    static ShopSearch ShopSearchFor(std::string_view domain);

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    bool DatabaseOpen() const;
    // Reloads with drawing switched off around it.
    void ReloadQuietly();
    void OpenUrl(const std::string& url);
    std::string FirstSelectedUrl() const;
    void OnClicked(const QModelIndex& index);
    void OnSectionMoved(int column, int from, int to);
    void OpenShopPage(const std::string& base, bool withExtension);
    // The user's widths of this table's columns, or the fonts' widths; and their keeping.
    void SizeColumns();
    void SaveColumnWidths();
    QString WidthsKey() const;
    QString ShownKey() const;
    // Hides the columns beyond the 16 that the user has not chosen.
    void ApplyShownColumns();

    CVexmoorDoc* m_pDoc = nullptr;
    std::string m_strTable;
    int m_nSortColumn = -1;
    bool m_bSortDesc = false;
    // The column last sorted descending by a click; -1 after a second click on it.
    int m_nLastClicked = -1;
    std::string m_strSort;
    DomainTableModel* m_pModel;
    UrlOpener m_opener;
    // True while the grid moves its own header sections into the settings' order.
    bool m_bApplyingOrder = false;
    // True while the grid sets its own column widths (not remembered as the user's).
    bool m_bSizingColumns = false;
};
