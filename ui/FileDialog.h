#pragma once
// The file dialogs of the main window go through here, so that tests can give the file name
// in advance instead of waiting for the user.

#include <QString>

class QWidget;

class FileDialog {
  public:
    // A file to open; empty when the user cancels.
    static QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                   const QString& filter);
    // A file to write. `defaultSuffix` (without the dot) is added to a name typed without one;
    // with `confirmOverwrite` false an existing file is replaced without asking. Empty when the
    // user cancels. `selectedFilter`, when given, gets the filter the user chose (one of the
    // ";;"-separated entries of `filter`).
    static QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& folder,
                                   const QString& filter, const QString& defaultSuffix,
                                   bool confirmOverwrite, QString* selectedFilter = nullptr);

    // Tests: while set, no dialog is shown and every call returns `path` at once (an empty
    // path stands for Cancel). ClearTestAnswer shows real dialogs again.
    static void SetTestAnswer(const QString& path);
    // Tests: the filter a test answer chooses by its position in the list (the first when the
    // list is shorter); 0 again after ClearTestAnswer.
    static void SetTestFilterIndex(int index);
    static void ClearTestAnswer();
    // The caption of the last dialog asked for; empty before the first.
    static QString LastCaption();
};
