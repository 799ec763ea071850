#pragma once
// Every message box of the program goes through here, so that the title is always the
// program's and tests can answer a box in advance instead of waiting for a click.

#include <QMessageBox>
#include <QString>
#include <utility>
#include <vector>

class MessageBox {
  public:
    // Shows `text` modally with the given buttons and returns the button pressed (a
    // QMessageBox::StandardButton). The title is the program's name.
    static int Show(QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons,
                    QMessageBox::Icon icon = QMessageBox::Warning);

    // Shows `text` with buttons of the program's own wording (each a standard button's role
    // with a text) and returns the standard button of the one pressed; `escape` is what
    // Escape and the close box answer.
    static int Ask(QWidget* parent, const QString& text,
                   const std::vector<std::pair<QMessageBox::StandardButton, QString>>& buttons,
                   QMessageBox::StandardButton escape);

    // Asks Yes or No about something that cannot be undone, with a "Don't ask again" box;
    // once the user has ticked it (and answered Yes), the question under `key` is not asked
    // again and the answer is Yes.
    static bool Confirm(QWidget* parent, const QString& text, const QString& key);

    // Tests: while an answer is set, no box is shown and Show returns the answer at once.
    // QMessageBox::NoButton shows real boxes again.
    static void SetTestAnswer(QMessageBox::StandardButton answer);
    // The text of the last box asked for, shown or answered; empty before the first.
    static QString LastText();
    // How many boxes were asked for since the program started.
    static int ShownCount();
};
