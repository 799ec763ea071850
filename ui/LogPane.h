#pragma once
// The Log pane: a dock under the grids that keeps what the batches of this session ended with
// (their summaries, the hosts that failed and why, the reasons a job stored nothing), each
// line with its time, so that an outcome is still there after the status bar has moved on.

#include <QDockWidget>

class QPlainTextEdit;

class LogPane : public QDockWidget {
    Q_OBJECT

  public:
    // Lines kept; the oldest go first.
    static constexpr int kMaxLines = 2000;

    explicit LogPane(QWidget* parent = nullptr);

    // Adds `text` (one or more lines) with the time of day in front of its first line, and
    // scrolls to it.
    void AddEntry(const QString& text);
    QString Text() const;
    // Its height when the window first shows: a title and five lines.
    int StartHeight() const;

  private:
    QPlainTextEdit* m_pText = nullptr;
};
