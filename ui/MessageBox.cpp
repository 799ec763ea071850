/*
 * Routes every box through Ask, Confirm or Show. Each one records the text and bumps a count in
 * file-level state, then either returns a preset test answer or runs a modal QMessageBox titled
 * with the application name. Confirm also reads and writes a per-key flag in QSettings. A question
 * that this flag skips is neither counted nor recorded.
 */
#include "ui/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QSettings>

namespace {

// UI thread only, like the boxes themselves.
QMessageBox::StandardButton g_testAnswer = QMessageBox::NoButton;
QString g_lastText;
int g_shownCount = 0;

// Falls back to a fixed name when the application has none set, so no box ever gets an empty
// title.
QString Title() {
    return QApplication::applicationName().isEmpty() ? QStringLiteral("Kestrova")
                                                     : QApplication::applicationName();
}

QString DontAskKey(const QString& key) {
    return QStringLiteral("DontAsk/") + key;
}

}  // namespace

int MessageBox::Ask(QWidget* parent, const QString& text,
                    const std::vector<std::pair<QMessageBox::StandardButton, QString>>& buttons,
                    QMessageBox::StandardButton escape) {
    g_lastText = text;
    ++g_shownCount;
    if (g_testAnswer != QMessageBox::NoButton) {
        return g_testAnswer;
    }
    QMessageBox box(QMessageBox::Question, Title(), text, QMessageBox::NoButton, parent);
    for (const auto& [role, caption] : buttons) {
        box.addButton(role)->setText(caption);
    }
    // The first listed button becomes the default, so Enter alone picks it.
    if (!buttons.empty()) {
        box.setDefaultButton(buttons.front().first);
    }
    box.setEscapeButton(escape);
    const int answer = box.exec();
    // When exec gives NoButton, it is mapped to the escape answer, so the caller always gets back
    // one of the buttons it named.
    return answer == QMessageBox::NoButton ? escape : answer;
}

bool MessageBox::Confirm(QWidget* parent, const QString& text, const QString& key) {
    QSettings settings(QStringLiteral("Harrowfield"), QStringLiteral("Kestrova"));
    if (settings.value(DontAskKey(key), false).toBool()) {
        return true;
    }
    g_lastText = text;
    ++g_shownCount;
    if (g_testAnswer != QMessageBox::NoButton) {
        // A test answer counts as agreement only for Yes or Ok, and while one is set the don't-ask
        // flag is never written.
        return g_testAnswer == QMessageBox::Yes || g_testAnswer == QMessageBox::Ok;
    }
    QMessageBox box(QMessageBox::Question, Title(), text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    // No is the default, so pressing Enter alone never agrees to a step that cannot be undone.
    box.setDefaultButton(QMessageBox::No);
    auto* dontAsk = new QCheckBox(QObject::tr("Don't ask again"));
    box.setCheckBox(dontAsk);
    const bool yes = box.exec() == QMessageBox::Yes;
    // The flag is stored only with a Yes. Ticking the box and answering No asks again next time.
    if (yes && dontAsk->isChecked()) {
        settings.setValue(DontAskKey(key), true);
    }
    return yes;
}

int MessageBox::Show(QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons,
                     QMessageBox::Icon icon) {
    g_lastText = text;
    ++g_shownCount;
    if (g_testAnswer != QMessageBox::NoButton) {
        return g_testAnswer;
    }
    QMessageBox box(icon, Title(), text, buttons, parent);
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
