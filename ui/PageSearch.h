#pragma once
// The first wizard page, "1. Find Domains": what the user wants to harvest. "Find Now!" hands
// a keyword search on the checked engines, or a crawl from a starting address, to the
// document; "Download" hands it a request for the deleted-domains listing; "Browse" imports
// a text file of domains into Domain Evaluation; "Import list" hands the document a drop list
// (a file or a URL); "Zone diff" hands it the TLDs whose zone files are fetched from ICANN's
// zone-file service. The page itself touches no network and no database.

#include <QString>
#include <QWidget>
#include <array>
#include <memory>

#include "db/ColumnCatalogue.h"
#include "jobs/StHarvestJob.h"
#include "jobs/StListingRequest.h"

class CVexmoorDoc;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class PageSearch : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kEngineCount = static_cast<int>(kKeywordEngineCount);
    static constexpr int kMinPages = 1;
    static constexpr int kMaxPages = 10;
    // Longest texts the user may give: the address, keyword and URL filters, and the page
    // filters.
    static constexpr int kMaxShortText = 100;
    static constexpr int kMaxLongText = 255;
    // A starting address shorter than this ("www.") means a keyword search.
    static constexpr int kMinAddress = 5;

    explicit PageSearch(CVexmoorDoc& doc, QWidget* parent = nullptr);

    // While a task runs Find Now! is disabled, with a tip that says why.
    void SetBatchRunning(bool running);

    // The request "Find Now!" hands over; null when a value fails its check (the message has
    // been shown) or when there is nothing to search.
    std::unique_ptr<StHarvestJob> BuildSearchRequest();
    // The request "Download" hands over; null when a value fails its check.
    std::unique_ptr<StListingRequest> BuildListingRequest();

    void OnFindNow();
    void OnDownload();
    void OnBrowse();
    // "Import list": the drop list of the file or URL in the "Drop lists" field, in the chosen
    // layout ("automatic" recognises it), into Domain Evaluation, as a job of the batch.
    void OnImportDropList();
    // "Zone diff": the TLDs of the field fetched from ICANN's zone-file service and each
    // compared with the file kept from before, as a job of the batch; a TLD list that does
    // not read, or no account in services.ini, is shown.
    void OnZoneDiff();

  protected:
    // Enter anywhere on the page presses "Find Now!", the page's default button.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QWidget* CreateImportGroup();
    QWidget* CreateEngineGroup();
    QWidget* CreateFindGroup();
    // Checks the page count and the texts' lengths in the order of the page; shows the first
    // failure, puts the focus on its field and returns false.
    bool ValidateValues();

    CVexmoorDoc& m_doc;

    QButtonGroup* m_pStatus = nullptr;
    QButtonGroup* m_pDays = nullptr;
    // "1", "7", "30" or "60": set by clicks on the "In the last:" buttons.
    QString m_strDays = QStringLiteral("60");
    QComboBox* m_pCond1 = nullptr;
    QLineEdit* m_pText1 = nullptr;
    QComboBox* m_pCond2 = nullptr;
    QLineEdit* m_pText2 = nullptr;

    // The engine boxes in the order of the names handed over.
    std::array<QCheckBox*, kEngineCount> m_engines{};

    QLineEdit* m_pPages = nullptr;
    QLineEdit* m_pStartAddress = nullptr;
    QLineEdit* m_pKeyword = nullptr;
    QLineEdit* m_pUrlIncluding = nullptr;
    QLineEdit* m_pUrlExcluding = nullptr;
    QLineEdit* m_pPageIncluding = nullptr;
    QLineEdit* m_pPageExcluding = nullptr;
    QPushButton* m_pFindNow = nullptr;
    QLineEdit* m_pDropSource = nullptr;
    QComboBox* m_pDropFormat = nullptr;
    QLineEdit* m_pZoneTlds = nullptr;
};
