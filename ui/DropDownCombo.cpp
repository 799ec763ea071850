/*
 * Emits aboutToDropDown first, so the list fills before showing.
 */
#include "ui/DropDownCombo.h"

void DropDownCombo::showPopup() {
    emit aboutToDropDown();
    QComboBox::showPopup();
}
