/*
 * Shows the imports the install folder's signals store holds and runs one import at a time.
 * StartImport creates a SignalsImportRun and starts a timer. Every kPollMs the timer calls Poll,
 * which reads the run's state into the progress bar and text until the run reports it has
 * finished. Finish then takes the run, reports how it ended, reloads the document's signals and
 * the table after a success, and emits importEnded. A non-null m_pRun is the importing state.
 * Closing the dialog during an import is deferred until Finish.
 */
#include "ui/SignalsDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/CVexmoorDoc.h"
#include "app/SignalsImportRun.h"
#include "app/SignalsUpdate.h"
#include "base/InstallPath.h"
#include "db/SignalsStore.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"

namespace {

// Thirty seconds, the time the status bar keeps the outcome line.
constexpr int kStatusShownMs = 30000;

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Counts decimal megabytes with one decimal: 1,500,000 bytes gives "1.5 MB".
QString Megabytes(std::uint64_t bytes) {
    return QString::number(static_cast<double>(bytes) / 1e6, 'f', 1) + QStringLiteral(" MB");
}

// An ISO time as the table shows it: "2025-03-04 10:00:00 UTC".
QString ShownTime(const std::string& iso) {
    QString text = QString::fromStdString(iso);
    // Only the 20-character form YYYY-MM-DDThh:mm:ssZ is rewritten: the 'T' at index 10 becomes a
    // space and the 'Z' becomes " UTC". Any other text is shown as given.
    if (text.size() == 20 && text.endsWith(QLatin1Char('Z'))) {
        text[10] = QLatin1Char(' ');
        text.chop(1);
        text += QStringLiteral(" UTC");
    }
    return text;
}

}  // namespace

SignalsDialog::SignalsDialog(CVexmoorDoc& doc, QWidget* parent) : QDialog(parent), m_doc(doc) {
    setWindowTitle(tr("Link Signals"));
    setObjectName(QStringLiteral("signalsDialog"));

    // ---- what the store holds
    m_pTable = new QTableWidget(0, 6);
    m_pTable->setObjectName(QStringLiteral("importsTable"));
    m_pTable->setHorizontalHeaderLabels(
        {tr("Kind"), tr("Source"), tr("File Date"), tr("Imported"), tr("Rows"), tr("Skipped")});
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->verticalHeader()->hide();
    m_pTable->setWordWrap(false);
    m_pTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_pTable->setMinimumSize(720, 150);

    // ---- a new import
    auto* importBox = new QGroupBox(tr("Import"));
    auto* form = new QFormLayout(importBox);
    m_pSource = new QLineEdit;
    m_pSource->setObjectName(QStringLiteral("source"));
    m_pSource->setPlaceholderText(tr("File or URL; empty: the web graph's newest release"));
    m_pBrowse = new QPushButton(tr("&Browse..."));
    m_pBrowse->setObjectName(QStringLiteral("browse"));
    auto* sourceRow = new QHBoxLayout;
    sourceRow->addWidget(m_pSource, 1);
    sourceRow->addWidget(m_pBrowse);
    auto* sourceLabel = new QLabel(tr("&Source:"));
    sourceLabel->setBuddy(m_pSource);
    form->addRow(sourceLabel, sourceRow);

    m_pKind = new QComboBox;
    m_pKind->setObjectName(QStringLiteral("kind"));
    // Item data -1 makes ChosenKind return nullopt, which leaves the kind to the file.
    m_pKind->addItem(tr("Told by the file"), -1);
    // The captions are in SignalKind order, because each item's data is the index i cast to
    // SignalKind.
    const QString captions[kSignalKindCount] = {tr("Web graph domain ranks"),
                                                tr("Web graph host ranks"), tr("Tranco list"),
                                                tr("Majestic Million")};
    for (int i = 0; i < kSignalKindCount; ++i) {
        const QString name = FromUtf8(SignalKindName(static_cast<SignalKind>(i)));
        m_pKind->addItem(QStringLiteral("%1 (%2)").arg(captions[i], name), i);
    }
    form->addRow(tr("&Kind:"), m_pKind);

    m_pImport = new QPushButton(tr("&Import"));
    m_pImport->setObjectName(QStringLiteral("import"));
    m_pStop = new QPushButton(tr("S&top"));
    m_pStop->setObjectName(QStringLiteral("stop"));
    m_pProgress = new QProgressBar;
    m_pProgress->setObjectName(QStringLiteral("progress"));
    // A range of 0 to 1000 lets the bar move in tenths of a percent.
    m_pProgress->setRange(0, 1000);
    m_pProgress->setValue(0);
    m_pProgress->setTextVisible(false);
    auto* commands = new QHBoxLayout;
    commands->addWidget(m_pImport);
    commands->addWidget(m_pStop);
    commands->addWidget(m_pProgress, 1);
    form->addRow(commands);
    m_pProgressText = new QLabel;
    m_pProgressText->setObjectName(QStringLiteral("progressText"));
    form->addRow(m_pProgressText);

    m_pOutcome = new QLabel;
    m_pOutcome->setObjectName(QStringLiteral("outcome"));
    m_pOutcome->setWordWrap(true);
    m_pOutcome->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &SignalsDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pTable, 1);
    layout->addWidget(importBox);
    layout->addWidget(m_pOutcome);
    layout->addWidget(buttons);

    connect(m_pBrowse, &QPushButton::clicked, this, &SignalsDialog::Browse);
    connect(m_pImport, &QPushButton::clicked, this, &SignalsDialog::StartImport);
    connect(m_pStop, &QPushButton::clicked, this, &SignalsDialog::StopImport);
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, &SignalsDialog::Poll);

    SetImporting(false);
    ShowStatus();
}

// The run's destructor stops the import and joins its thread.
SignalsDialog::~SignalsDialog() = default;

void SignalsDialog::ShowStatus() {
    // The store is opened again on each call, and the table is emptied first, so a store that
    // cannot be opened leaves the table empty.
    SignalsStore store(SignalsStore::FolderIn(g_strInstallPath));
    std::string error;
    m_pTable->setRowCount(0);
    if (!store.Open(error)) {
        m_pOutcome->setText(tr("The signals store cannot be read: %1").arg(FromUtf8(error)));
        return;
    }
    for (const SignalImportRecord& record : store.Imports()) {
        const int row = m_pTable->rowCount();
        m_pTable->insertRow(row);
        const QString cells[] = {
            FromUtf8(SignalKindName(record.kind)), QString::fromStdString(record.source),
            ShownTime(record.published),           ShownTime(record.importedAt),
            QString::number(record.rows),          QString::number(record.badLines)};
        for (int column = 0; column < 6; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            // Columns 4 and 5 hold counts, so they are right-aligned; the source column also shows
            // its full text as a tooltip.
            if (column >= 4) {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            if (column == 1) {
                item->setToolTip(cells[column]);
            }
            m_pTable->setItem(row, column, item);
        }
    }
    // Column 1 is skipped because it stretches to fill the width left by the others.
    for (const int column : {0, 2, 3, 4, 5}) {
        m_pTable->resizeColumnToContents(column);
    }
}

std::optional<SignalKind> SignalsDialog::ChosenKind() const {
    const int kind = m_pKind->currentData().toInt();
    // The -1 of "Told by the file", or any value outside the enum, gives no kind.
    if (kind < 0 || kind >= kSignalKindCount) {
        return std::nullopt;
    }
    return static_cast<SignalKind>(kind);
}

bool SignalsDialog::StartImport() {
    // Only one run exists at a time.
    if (m_pRun) {
        return false;
    }
    // The source is trimmed, so a field holding only spaces also asks for the newest release.
    const std::string source = m_pSource->text().trimmed().toStdString();
    SignalsUpdateRequest request = MakeSignalsRequest(m_doc.Services(), source, ChosenKind());
    m_pOutcome->clear();
    m_pProgressText->setText(source.empty() ? tr("Looking for the web graph's newest release...")
                                            : tr("Starting..."));
    m_pRun = std::make_unique<SignalsImportRun>(SignalsStore::FolderIn(g_strInstallPath),
                                                std::move(request));
    SetImporting(true);
    m_poll.start();
    return true;
}

void SignalsDialog::StopImport() {
    if (m_pRun) {
        // Stop only asks the run to end; Finish still arrives through Poll. Disabling Stop also
        // makes Poll leave the "Stopping..." text in place.
        m_pRun->Stop();
        m_pProgressText->setText(tr("Stopping..."));
        m_pStop->setEnabled(false);
    }
}

QString SignalsDialog::Outcome() const {
    return m_pOutcome->text();
}

void SignalsDialog::reject() {
    if (m_pRun) {
        // The close waits: Finish sees the flag and closes the dialog once the run has ended.
        m_bCloseWhenEnded = true;
        StopImport();
        return;
    }
    QDialog::reject();
}

void SignalsDialog::Browse() {
    const QString path = FileDialog::GetOpenFileName(
        this, tr("Import Link Signals"), QString(),
        tr("Ranks and top lists (*.gz *.zip *.csv *.txt);;All files (*)"));
    if (!path.isEmpty()) {
        m_pSource->setText(path);
    }
}

void SignalsDialog::Poll() {
    // The timer stops itself once there is no run.
    if (!m_pRun) {
        m_poll.stop();
        return;
    }
    const SignalsImportRun::State state = m_pRun->Now();
    if (state.finished) {
        Finish();
        return;
    }
    // Progress is not shown until the run names a phase, and it is no longer updated after a stop
    // was asked for.
    if (state.phase.empty() || !m_pStop->isEnabled()) {
        return;
    }
    const QString phase = state.phase == "download" ? tr("Downloading") : tr("Importing");
    // Integer division: with 250,000,000 of 1,000,000,000 bytes done, the bar gets 250 and the
    // text says 25%. min caps the bar at 1000 if the done count passes the total.
    if (state.total > 0) {
        m_pProgress->setRange(0, 1000);
        m_pProgress->setValue(
            static_cast<int>(std::min<std::uint64_t>(1000, state.done * 1000 / state.total)));
        m_pProgressText->setText(tr("%1: %2 of %3 (%4%)")
                                     .arg(phase, Megabytes(state.done), Megabytes(state.total))
                                     .arg(state.done * 100 / state.total));
    } else {
        // A range of 0 to 0 turns the bar into a busy indicator.
        m_pProgress->setRange(0, 0);  // busy: the size is not known
        m_pProgressText->setText(tr("%1: %2").arg(phase, Megabytes(state.done)));
    }
}

void SignalsDialog::Finish() {
    m_poll.stop();
    // Moving the run out clears m_pRun before any signal is emitted, so IsImporting is already
    // false. The local keeps the run, and the result reference, alive until this function returns.
    const std::unique_ptr<SignalsImportRun> run = std::move(m_pRun);
    const SignalsUpdateResult& result = run->Result();
    SetImporting(false);
    // A non-empty release name prefixes every outcome line.
    QString text = result.release.empty()
                       ? QString()
                       : tr("Web graph release %1: ").arg(QString::fromStdString(result.release));
    const SignalImportRecord& record = result.record;
    const QString kind = FromUtf8(SignalKindName(record.kind));
    // There are four outcomes: not modified, imported, stopped and failed; only a success reloads
    // the document's signals and the table and emits imported.
    if (result.ok && result.notModified) {
        text += tr("not modified since the last import (%1, %2 rows).").arg(kind).arg(record.rows);
        Report(text);
    } else if (result.ok) {
        text += tr("imported %1 rows as %2 (%3 names").arg(record.rows).arg(kind).arg(record.names);
        if (record.badLines > 0) {
            text += tr(", %1 lines skipped").arg(record.badLines);
        }
        text += QStringLiteral(").");
        // The document's grids look the new list up from now on.
        m_doc.ReloadSignals();
        ShowStatus();
        Report(text);
        emit imported();
    } else if (result.stopped) {
        text += tr("import %1.").arg(QString::fromStdString(result.error));
        Report(text);
    } else {
        text += tr("the import failed: %1").arg(QString::fromStdString(result.error));
        const QString line = Report(text);
        // The message box is skipped when the dialog is closing, because the user has already
        // asked to leave.
        if (!m_bCloseWhenEnded) {
            MessageBox::Show(this, line, QMessageBox::Ok, QMessageBox::Warning);
        }
    }
    // importEnded is emitted for every outcome, before any deferred close.
    emit importEnded();
    if (m_bCloseWhenEnded) {
        // The base reject closes the dialog directly, leaving out this class's check for a running
        // import.
        QDialog::reject();
    }
}

void SignalsDialog::SetImporting(bool importing) {
    m_pImport->setEnabled(!importing);
    m_pStop->setEnabled(importing);
    m_pSource->setEnabled(!importing);
    m_pBrowse->setEnabled(!importing);
    m_pKind->setEnabled(!importing);
    if (!importing) {
        m_pProgress->setRange(0, 1000);
        m_pProgress->setValue(0);
        m_pProgressText->clear();
    }
}

QString SignalsDialog::Report(const QString& text) {
    // Sentences start with a capital in the dialog and the status bar.
    QString line = text;
    if (!line.isEmpty()) {
        // Only the first character is raised: "the import failed: ..." becomes "The import failed:
        // ...".
        line[0] = line[0].toUpper();
    }
    m_pOutcome->setText(line);
    // The status bar is used only when the parent is a QMainWindow.
    if (auto* window = qobject_cast<QMainWindow*>(parentWidget())) {
        window->statusBar()->showMessage(line, kStatusShownMs);
    }
    return line;
}
