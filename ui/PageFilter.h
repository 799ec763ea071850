#pragma once
// Wizard page "2. Filter Domain List": the zones to keep, the engines a domain must be listed
// in, the name rules, the site states and the registration and expiry rules that remove a
// domain from Domain Evaluation. EXECUTE! runs the filter; Save Filter stores the page under
// a name, and choosing a name in the combo box loads it back; Delete Selected deletes the
// rows selected in the Domain Evaluation grid.

#include <QWidget>
#include <array>
#include <optional>

#include "db/FilterRules.h"

class CVexmoorDoc;
class DropDownCombo;
class MainWindow;
class QCheckBox;
class QLineEdit;
class QPushButton;

class PageFilter : public QWidget {
    Q_OBJECT

  public:
    PageFilter(CVexmoorDoc& doc, MainWindow& frame, QWidget* parent = nullptr);

    // The boxes and texts as they stand, after checking the texts' lengths and the day count;
    // nothing (after the message) when a field fails.
    std::optional<FilterChoices> ReadChoices();
    // Shows `choices` in the controls.
    void ShowChoices(const FilterChoices& choices);

    void Execute();
    void SaveFilter();
    // Deletes the saved filter named in the list, after asking.
    void DeleteFilter();
    // Fills the empty name list with the saved filters' names.
    void FillNames();
    // Loads the saved filter `name` into the controls; nothing when it is not found.
    void LoadFilter(const QString& name);
    void DeleteSelected();

  protected:
    // Enter runs EXECUTE! wherever the focus is, unless a focused button takes it itself.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // Adds a name to the list at its place in the sorted order.
    void AddName(const QString& name);

    CVexmoorDoc& m_doc;
    MainWindow& m_frame;
    std::array<QCheckBox*, kZoneBoxes.size()> m_zones{};
    std::array<QCheckBox*, kListedBoxes.size()> m_listed{};
    std::array<QCheckBox*, kStateBoxes.size()> m_states{};
    QCheckBox* m_pStartDigit = nullptr;
    QLineEdit* m_pStart = nullptr;
    QLineEdit* m_pEnd = nullptr;
    QLineEdit* m_pContain = nullptr;
    QLineEdit* m_pExactly = nullptr;
    QLineEdit* m_pNotContain = nullptr;
    QLineEdit* m_pNotEnd = nullptr;
    QLineEdit* m_pNotStart = nullptr;
    QCheckBox* m_pNotStartDigit = nullptr;
    QCheckBox* m_pRegistered = nullptr;
    QLineEdit* m_pExpire = nullptr;
    QCheckBox* m_pInWebGraph = nullptr;
    QLineEdit* m_pRankBetter = nullptr;
    QPushButton* m_pSave = nullptr;
    QPushButton* m_pDeleteFilter = nullptr;
    DropDownCombo* m_pNames = nullptr;
    QPushButton* m_pExecute = nullptr;
    QPushButton* m_pDelete = nullptr;
};
