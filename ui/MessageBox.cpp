#include "ui/MessageBox.h"

#include <QApplication>

namespace {

// UI thread only, like the boxes themselves.
QMessageBox::StandardButton g_testAnswer = QMessageBox::NoButton;
QString g_lastText;
int g_shownCount = 0;

}  // namespace

int MessageBox::Show(QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons,
                     QMessageBox::Icon icon) {
    g_lastText = text;
    ++g_shownCount;
    if (g_testAnswer != QMessageBox::NoButton) {
        return g_testAnswer;
    }
    const QString title = QApplication::applicationName().isEmpty()
                              ? QStringLiteral("Kestrova")
                              : QApplication::applicationName();
    QMessageBox box(icon, title, text, buttons, parent);
    return box.exec();
}

void MessageBox::SetTestAnswer(QMessageBox::StandardButton answer) {
    g_testAnswer = answer;
}

QString MessageBox::LastText() {
    return g_lastText;
}

int MessageBox::ShownCount() {
    return g_shownCount;
}
