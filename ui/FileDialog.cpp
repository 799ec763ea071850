/*
 * Routes file dialogs through a test switch held in file-level globals. While g_testAnswer is set,
 * both calls return it at once without showing anything. Each call records its caption before that
 * check, so tests can see which dialog was asked for in either mode.
 */
#include "ui/FileDialog.h"

#include <QFileDialog>
#include <optional>

namespace {

// UI thread only.
std::optional<QString> g_testAnswer;
QString g_lastCaption;
int g_testFilterIndex = 0;

}  // namespace

QString FileDialog::GetOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                    const QString& filter) {
    g_lastCaption = caption;
    if (g_testAnswer) {
        return *g_testAnswer;
    }
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString FileDialog::GetSaveFileName(QWidget* parent, const QString& caption, const QString& folder,
                                    const QString& filter, const QString& defaultSuffix,
                                    bool confirmOverwrite, QString* selectedFilter) {
    g_lastCaption = caption;
    if (g_testAnswer) {
        if (selectedFilter != nullptr) {
            const QStringList filters = filter.split(QStringLiteral(";;"));
            *selectedFilter = filters.value(g_testFilterIndex, filters.constFirst());
        }
        return *g_testAnswer;
    }
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    // The Qt option is the inverse of the parameter: it turns the confirmation off.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
    // An accepted dialog with no file counts as a cancel, so an empty result keeps one meaning.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    if (selectedFilter != nullptr) {
        *selectedFilter = dialog.selectedNameFilter();
    }
    return dialog.selectedFiles().constFirst();
}

void FileDialog::SetTestAnswer(const QString& path) {
    g_testAnswer = path;
}

void FileDialog::SetTestFilterIndex(int index) {
    g_testFilterIndex = index;
}

void FileDialog::ClearTestAnswer() {
    g_testAnswer.reset();
    // Resetting the filter index as well keeps one test's choice from carrying into the next.
    g_testFilterIndex = 0;
}

QString FileDialog::LastCaption() {
    return g_lastCaption;
}
