#pragma once
// Every message box of the program goes through here, so that the title is always the
// program's and tests can answer a box in advance instead of waiting for a click.

#include <QMessageBox>
#include <QString>

class MessageBox {
  public:
    // Shows `text` modally with the given buttons and returns the button pressed (a
    // QMessageBox::StandardButton). The title is the program's name.
    static int Show(QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons,
                    QMessageBox::Icon icon = QMessageBox::Warning);

    // Tests: while an answer is set, no box is shown and Show returns the answer at once.
    // QMessageBox::NoButton shows real boxes again.
    static void SetTestAnswer(QMessageBox::StandardButton answer);
    // The text of the last box asked for, shown or answered; empty before the first.
    static QString LastText();
    // How many boxes were asked for since the program started.
    static int ShownCount();
};
