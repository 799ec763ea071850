#pragma once
// Tools > Link Signals: what the install folder's signals store holds (each kind of list, where
// it came from, the file's date, when it was imported, its rows and skipped lines), and an
// import from a file, a URL or the web graph's newest release. The import runs on a thread of
// its own (SignalsImportRun) that the dialog polls, with its progress, Stop, and its end shown
// in the dialog and the main window's status bar; a failure also in a message box.

#include <QDialog>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

#include "db/SignalRows.h"

class CVexmoorDoc;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class SignalsImportRun;

class SignalsDialog : public QDialog {
    Q_OBJECT

  public:
    static constexpr int kPollMs = 100;

    SignalsDialog(CVexmoorDoc& doc, QWidget* parent = nullptr);
    ~SignalsDialog() override;

    // Reads the store again and fills the table of imports.
    void ShowStatus();
    // Starts an import of the source field (a file, a URL, or empty for the web graph's newest
    // release) as the kind chosen; false when one runs already.
    bool StartImport();
    // Asks the running import to stop; it ends at its next step.
    void StopImport();
    bool IsImporting() const { return m_pRun != nullptr; }
    // The line that said how the last import ended.
    QString Outcome() const;

    // Closing while an import runs stops it; the dialog closes once it has ended.
    void reject() override;

  signals:
    // An import put a new list in the store (already handed to the document).
    void imported();
    // The running import has ended, whatever its outcome.
    void importEnded();

  private:
    void Browse();
    void Poll();
    void Finish();
    void SetImporting(bool importing);
    // Shows the line that ends an import in the dialog and the status bar; returns it as shown.
    QString Report(const QString& text);
    std::optional<SignalKind> ChosenKind() const;

    CVexmoorDoc& m_doc;
    std::unique_ptr<SignalsImportRun> m_pRun;
    QTimer m_poll;
    bool m_bCloseWhenEnded = false;

    QTableWidget* m_pTable = nullptr;
    QLineEdit* m_pSource = nullptr;
    QPushButton* m_pBrowse = nullptr;
    QComboBox* m_pKind = nullptr;
    QPushButton* m_pImport = nullptr;
    QPushButton* m_pStop = nullptr;
    QProgressBar* m_pProgress = nullptr;
    QLabel* m_pProgressText = nullptr;
    QLabel* m_pOutcome = nullptr;
};
