/*
 * A dockable, read-only log. AddEntry stamps each text with the time, indents its further lines
 * under the text and scrolls to the end, while the editor's block limit drops the oldest lines
 * past kMaxLines.
 */
#include "ui/LogPane.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTime>

LogPane::LogPane(QWidget* parent) : QDockWidget(tr("Log"), parent) {
    setObjectName(QStringLiteral("logPane"));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    m_pText = new QPlainTextEdit(this);
    m_pText->setObjectName(QStringLiteral("logText"));
    m_pText->setReadOnly(true);
    m_pText->setMaximumBlockCount(kMaxLines);
    m_pText->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_pText->setPlaceholderText(tr("What each batch ends with is listed here."));
    // A few lines high to start with; the user can drag it larger.
    m_pText->setMinimumHeight(m_pText->fontMetrics().lineSpacing() * 3);
    setWidget(m_pText);
}

void LogPane::AddEntry(const QString& text) {
    const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    QString entry = text.trimmed();
    // Nine spaces line continuation lines up after the "HH:mm:ss " stamp.
    entry.replace(QLatin1Char('\n'), QStringLiteral("\n         "));
    m_pText->appendPlainText(time + QLatin1Char(' ') + entry);
    m_pText->verticalScrollBar()->setValue(m_pText->verticalScrollBar()->maximum());
}

QString LogPane::Text() const {
    return m_pText->toPlainText();
}

int LogPane::StartHeight() const {
    const int line = m_pText->fontMetrics().lineSpacing();
    // The dock's own font height plus six text lines: with 15-pixel lines and a 14-pixel font, 104
    // pixels.
    return fontMetrics().height() + 6 * line;
}
