#pragma once
// "Settings": the number of threads (with an up-down), the connection time-out and the query
// templates of the engines. It opens on the first engine of the list. OK hands back the two
// numbers and keeps the templates the user edited; "Save" writes the templates of the chosen
// engine to the database and says so.

#include <QDialog>
#include <QString>

class CVexmoorDoc;
class CVexmoorDoc;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class SettingsDialog : public QDialog {
    Q_OBJECT

  public:
    // `db` may be null or closed: the engine templates then neither load nor save.
    explicit SettingsDialog(CVexmoorDoc* doc, QWidget* parent = nullptr);

    void SetThreads(int threads);
    int Threads() const { return m_nThreads; }
    void SetTimeout(int seconds);
    int Timeout() const { return m_nTimeout; }

    // Reads every field in order, thread count first; the first field that fails shows its
    // message, takes the focus and ends the reading (the fields before it are taken).
    bool ReadFields();

    // The up-down: after reading the fields, one more thread (up, at most 100) or one fewer
    // (down, at least 1).
    void StepThreads(bool up);
    // An engine chosen in the list: its templates replace the ones shown, edited or not.
    void ChooseEngine(int index);
    // "Save": writes the templates shown to the engine chosen in the list.
    void SaveEngine();
    // True when a template field was edited since the engine was chosen or saved.
    bool EngineEdited() const;

    void accept() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void WriteThreads();
    void WriteEngineFields();
    bool ReadInteger(QLineEdit* field, int& value);
    bool ReadInteger(QLineEdit* field, int& value, int min, int max);
    bool ReadText(QLineEdit* field, QString& value);
    bool DatabaseOpen() const;
    // Writes the templates read last to the chosen engine; false (with a message) when it
    // could not.
    bool WriteEngine();

    CVexmoorDoc* m_pDoc;

    int m_nThreads = 1;
    int m_nTimeout = 1;
    QString m_strQuery;
    QString m_strQueryNext;
    int m_nXstart = 0;
    int m_nXstep = 0;
    QString m_strQueryLinkTo;
    QString m_strQueryListed;

    QLineEdit* m_pThreads = nullptr;
    QToolButton* m_pThreadsUp = nullptr;
    QToolButton* m_pThreadsDown = nullptr;
    QLineEdit* m_pTimeout = nullptr;
    QComboBox* m_pEngine = nullptr;
    QLineEdit* m_pQuery = nullptr;
    QLineEdit* m_pQueryNext = nullptr;
    QLineEdit* m_pXstart = nullptr;
    QLineEdit* m_pXstep = nullptr;
    QLineEdit* m_pQueryLinkTo = nullptr;
    QLineEdit* m_pQueryListed = nullptr;
    QPushButton* m_pSave = nullptr;
    QLabel* m_pSaved = nullptr;
};

// Tools > Settings: shows the dialog with the current thread count and time-out and, after
// OK, makes its numbers the settings. True after OK.
bool ShowSettingsDialog(QWidget* parent, CVexmoorDoc* doc);
