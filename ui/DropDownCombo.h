#pragma once
// A combo box that says when its list is about to drop down, so that the list can be filled
// on first use.

#include <QComboBox>

class DropDownCombo : public QComboBox {
    Q_OBJECT

  public:
    using QComboBox::QComboBox;

    void showPopup() override;

  signals:
    void aboutToDropDown();
};
