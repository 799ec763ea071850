#pragma once
// Wizard page "3. Link Popularity": which engines and directories to measure for the rows of
// Domain Evaluation, the "Links totals <" threshold below which a domain is deleted, and which
// rows to measure (all, those selected in the grid, or those not measured yet). With no
// engine checked, EXECUTE only deletes the rows whose Total is below the threshold.

#include <QWidget>
#include <array>
#include <memory>
#include <string_view>

#include "app/CVexmoorDoc.h"
#include "db/ColumnCatalogue.h"
#include "jobs/StPopularityJob.h"

class MainWindow;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;

class PagePopular : public QWidget {
    Q_OBJECT

  public:
    struct EngineBox {
        std::string_view caption;
        std::string_view engine;  // the name in table Engines and the column of Temp
        bool checked;             // at first
    };
    // The seven search engines, then the three directories, in the order the record lists
    // them.
    static constexpr std::array<EngineBox, 10> kEngineBoxes{
        {{"MSN", kEngineNames[0], true},
         {"Google", kEngineNames[1], true},
         {"AOL", kEngineNames[2], false},
         {"Altavista", kEngineNames[3], false},
         {"Hotbot", kEngineNames[4], false},
         {"AllTheWeb", kEngineNames[5], true},
         {"Alexa", kEngineNames[6], false},
         {"Yahoo", kEngineNames[7], true},
         {"DMOZ", kEngineNames[8], false},
         {"Looksmart", kEngineNames[9], false}}};
    static constexpr int kSearchEngines = 7;
    static constexpr int kMinThreshold = 1;
    static constexpr int kMaxThreshold = 2000000000;

    PagePopular(CVexmoorDoc& doc, MainWindow& frame, QWidget* parent = nullptr);

    PopularityScope Scope() const;
    // The job record of the page as it stands; nothing (after the message) when the
    // threshold is not a number from 1 to 2000000000.
    std::unique_ptr<StPopularityJob> ReadRecord();

    void Execute();

  protected:
    // Enter runs EXECUTE! wherever the focus is.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    CVexmoorDoc& m_doc;
    MainWindow& m_frame;
    std::array<QCheckBox*, kEngineBoxes.size()> m_engines{};
    QCheckBox* m_pDeleteLess = nullptr;
    QLineEdit* m_pThreshold = nullptr;
    QCheckBox* m_pBackorder = nullptr;
    QButtonGroup* m_pScope = nullptr;
    QPushButton* m_pExecute = nullptr;
};
