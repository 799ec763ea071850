/*
 * Builds a settings dialog for the thread count, the connection time-out and the query templates
 * of one engine, and hands the two numbers back through ShowSettingsDialog. The values live in
 * members. ReadFields copies the fields into them after checking each one, and WriteThreads and
 * WriteEngineFields put them back into the fields. Choosing an engine loads its record from the
 * document into the template members. Save, or OK with edited templates, reads the fields first
 * and then writes those members back as that engine's record.
 */
#include "ui/SettingsDialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

#include "app/CVexmoorDoc.h"
#include "app/Settings.h"
#include "db/CDomainDatabase.h"
#include "db/ColumnCatalogue.h"
#include "ui/MessageBox.h"
#include "ui/PageFields.h"

namespace {

// Every template field is read with this limit, through ReadText and ReadTextField.
constexpr int kMaxQuery = 255;

// Takes the byte count from the string, so the conversion does not stop at an embedded zero byte.
QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QLineEdit* NewEdit(const char* name) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// Auto-repeat lets a held button keep stepping. NoFocus keeps the focus in the thread field, where
// the arrow-key filter is installed.
QToolButton* NewArrow(const char* name, Qt::ArrowType arrow) {
    auto* button = new QToolButton;
    button->setObjectName(QString::fromLatin1(name));
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return button;
}

}  // namespace

SettingsDialog::SettingsDialog(CVexmoorDoc* doc, QWidget* parent) : QDialog(parent), m_pDoc(doc) {
    setWindowTitle(tr("Settings"));

    // ---- Internet
    m_pThreads = NewEdit("threadsEdit");
    // The dialog filters this field's key presses so that Up and Down reach StepThreads, as the
    // eventFilter override below does.
    m_pThreads->installEventFilter(this);
    m_pThreadsUp = NewArrow("threadsUp", Qt::UpArrow);
    m_pThreadsDown = NewArrow("threadsDown", Qt::DownArrow);
    connect(m_pThreadsUp, &QToolButton::clicked, this, [this] { StepThreads(true); });
    connect(m_pThreadsDown, &QToolButton::clicked, this, [this] { StepThreads(false); });
    auto* upDown = new QVBoxLayout;
    upDown->setSpacing(0);
    upDown->setContentsMargins(0, 0, 0, 0);
    upDown->addWidget(m_pThreadsUp);
    upDown->addWidget(m_pThreadsDown);
    auto* threadsRow = new QHBoxLayout;
    threadsRow->setSpacing(0);
    threadsRow->addWidget(m_pThreads);
    threadsRow->addLayout(upDown);

    m_pTimeout = NewEdit("timeoutEdit");
    auto* timeoutRow = new QHBoxLayout;
    timeoutRow->addWidget(m_pTimeout);
    timeoutRow->addWidget(new QLabel(tr("sec.")));

    auto* internet = new QGroupBox(tr("Internet"));
    auto* internetLayout = new QFormLayout(internet);
    internetLayout->addRow(tr("Number of Threads:"), threadsRow);
    internetLayout->addRow(tr("Connection Timeout:"), timeoutRow);

    // ---- Engines queries
    m_pEngine = new QComboBox;
    m_pEngine->setObjectName(QStringLiteral("engineCombo"));
    // The box is editable so a name can be typed, but NoInsert keeps typed text out of the items;
    // saving still depends on currentIndex.
    m_pEngine->setEditable(true);
    m_pEngine->setInsertPolicy(QComboBox::NoInsert);
    QStringList names;
    for (const std::string_view name : kEngineNames) {
        names.append(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    }
    // A sorted list, as the user finds names in it.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    m_pEngine->addItems(names);
    // No engine is chosen at first. The constructor selects the first one only when a database is
    // open, so without one the index stays -1 and WriteEngine refuses to save.
    m_pEngine->setCurrentIndex(-1);
    // activated fires only on a user choice, not on setCurrentIndex, which is why the constructor
    // calls ChooseEngine itself.
    connect(m_pEngine, &QComboBox::activated, this, &SettingsDialog::ChooseEngine);

    m_pQuery = NewEdit("queryEdit");
    m_pQueryNext = NewEdit("queryNextEdit");
    m_pXstart = NewEdit("xstartEdit");
    m_pXstep = NewEdit("xstepEdit");
    m_pQueryLinkTo = NewEdit("queryLinkToEdit");
    m_pQueryListed = NewEdit("queryListedEdit");

    auto* paging = new QGroupBox(tr("!X"));
    auto* pagingLayout = new QFormLayout(paging);
    pagingLayout->addRow(tr("Start value:"), m_pXstart);
    pagingLayout->addRow(tr("Step:"), m_pXstep);

    m_pSave = new QPushButton(tr("Save"));
    m_pSave->setObjectName(QStringLiteral("saveButton"));
    // Without auto-default, Enter in a field triggers OK, the default button, rather than Save.
    m_pSave->setAutoDefault(false);
    connect(m_pSave, &QPushButton::clicked, this, &SettingsDialog::SaveEngine);
    m_pSaved = new QLabel;
    m_pSaved->setObjectName(QStringLiteral("savedLabel"));

    auto* engines = new QGroupBox(tr("Engines queries"));
    auto* enginesLayout = new QGridLayout(engines);
    auto* queries = new QFormLayout;
    // Templates are whole addresses: the fields take the width the dialog has.
    queries->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    for (QLineEdit* edit : {m_pQuery, m_pQueryNext, m_pQueryLinkTo, m_pQueryListed}) {
        edit->setMinimumWidth(360);
    }
    queries->addRow(tr("1st query:"), m_pQuery);
    queries->addRow(tr("Next queries:"), m_pQueryNext);
    queries->addRow(tr("\"Linkto\" query:"), m_pQueryLinkTo);
    queries->addRow(tr("\"Listed\" query:"), m_pQueryListed);
    enginesLayout->addWidget(m_pEngine, 0, 0);
    enginesLayout->addLayout(queries, 1, 0);
    // The paging group sits in column 1 and spans rows 0 and 1, beside the engine box and the
    // query form.
    enginesLayout->addWidget(paging, 0, 1, 2, 1);
    enginesLayout->addWidget(m_pSaved, 2, 0, Qt::AlignRight);
    enginesLayout->addWidget(m_pSave, 2, 1, Qt::AlignRight);
    // Only column 0 stretches, so extra width goes to the query fields.
    enginesLayout->setColumnStretch(0, 1);

    // ---- buttons
    auto* cancel = new QPushButton(tr("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAutoDefault(false);
    auto* ok = new QPushButton(tr("OK"));
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &SettingsDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    buttons->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addWidget(internet, 0, Qt::AlignTop);
    top->addWidget(engines, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    setMinimumWidth(900);

    // The fields first show the member defaults (1 thread, 1 second, empty templates, 0 and 0);
    // ShowSettingsDialog then overwrites the numbers with SetThreads and SetTimeout.
    WriteThreads();
    m_pTimeout->setText(QString::number(m_nTimeout));
    WriteEngineFields();
    // The list opens on its first engine, its queries shown.
    if (DatabaseOpen() && m_pEngine->count() > 0) {
        m_pEngine->setCurrentIndex(0);
        ChooseEngine(0);
    }
}

// isModified is set only by typing; setText clears it, so each WriteEngineFields call resets what
// this reports.
bool SettingsDialog::EngineEdited() const {
    for (const QLineEdit* edit :
         {m_pQuery, m_pQueryNext, m_pXstart, m_pXstep, m_pQueryLinkTo, m_pQueryListed}) {
        if (edit->isModified()) {
            return true;
        }
    }
    return false;
}

void SettingsDialog::SetThreads(int threads) {
    m_nThreads = threads;
    WriteThreads();
}

void SettingsDialog::SetTimeout(int seconds) {
    m_nTimeout = seconds;
    m_pTimeout->setText(QString::number(m_nTimeout));
}

void SettingsDialog::WriteThreads() {
    m_pThreads->setText(QString::number(m_nThreads));
}

void SettingsDialog::WriteEngineFields() {
    m_pQuery->setText(m_strQuery);
    m_pQueryNext->setText(m_strQueryNext);
    m_pXstart->setText(QString::number(m_nXstart));
    m_pXstep->setText(QString::number(m_nXstep));
    m_pQueryLinkTo->setText(m_strQueryLinkTo);
    m_pQueryListed->setText(m_strQueryListed);
}

// The full int range is used, so any integer the field parses is accepted; only the start value
// and step of the paging are read this way.
bool SettingsDialog::ReadInteger(QLineEdit* field, int& value) {
    return ReadInteger(field, value, std::numeric_limits<int>::min(),
                       std::numeric_limits<int>::max());
}

// On failure value keeps its old content and ReadIntegerField is left to report the problem.
bool SettingsDialog::ReadInteger(QLineEdit* field, int& value, int min, int max) {
    const std::optional<int> number = ReadIntegerField(field, min, max);
    if (number) {
        value = *number;
    }
    return number.has_value();
}

bool SettingsDialog::ReadText(QLineEdit* field, QString& value) {
    const std::optional<QString> text = ReadTextField(field, kMaxQuery);
    if (text) {
        value = *text;
    }
    return text.has_value();
}

// The && chain stops at the first field that fails, so later members keep their previous values.
bool SettingsDialog::ReadFields() {
    return ReadInteger(m_pThreads, m_nThreads, kMinThreads, kMaxThreads) &&
           ReadInteger(m_pTimeout, m_nTimeout, kMinTimeout, kMaxTimeout) &&
           ReadText(m_pQuery, m_strQuery) && ReadText(m_pQueryNext, m_strQueryNext) &&
           ReadInteger(m_pXstart, m_nXstart) && ReadInteger(m_pXstep, m_nXstep) &&
           ReadText(m_pQueryLinkTo, m_strQueryLinkTo) && ReadText(m_pQueryListed, m_strQueryListed);
}

// The fields are read first so that values typed but not yet taken survive the rewrite of every
// field below. At a limit nothing changes: with m_nThreads equal to kMaxThreads, up leaves it as
// it is and the fields are just rewritten.
void SettingsDialog::StepThreads(bool up) {
    if (!ReadFields()) {
        return;
    }
    if (up && m_nThreads < kMaxThreads) {
        ++m_nThreads;
    } else if (!up && m_nThreads > kMinThreads) {
        --m_nThreads;
    }
    WriteThreads();
    m_pTimeout->setText(QString::number(m_nTimeout));
    WriteEngineFields();
}

// A document without a database counts the same as no document.
bool SettingsDialog::DatabaseOpen() const {
    return m_pDoc != nullptr && m_pDoc->HasDatabase();
}

// itemText gives an empty string for an index outside the list, so such a call returns before the
// document is asked.
void SettingsDialog::ChooseEngine(int index) {
    const QString name = m_pEngine->itemText(index);
    if (!DatabaseOpen() || name.isEmpty()) {
        return;
    }
    // A null record means the engine was not found; the templates shown then stay as they were.
    const std::unique_ptr<StEngine> engine = m_pDoc->Engine(name.toStdString());
    if (!engine) {
        return;
    }
    m_strQuery = FromUtf8(engine->Query);
    m_strQueryNext = FromUtf8(engine->QueryNext);
    m_nXstart = engine->Xstart;
    m_nXstep = engine->Xstep;
    m_strQueryListed = FromUtf8(engine->QueryListed);
    m_strQueryLinkTo = FromUtf8(engine->QueryLinkTo);
    WriteEngineFields();
    // The saved note referred to the previous engine, so it is cleared.
    m_pSaved->clear();
}

void SettingsDialog::SaveEngine() {
    if (ReadFields()) {
        WriteEngine();
    }
}

// The record is built from the members, not from the fields, so callers run ReadFields before
// this.
bool SettingsDialog::WriteEngine() {
    // The engine chosen from the list; a name typed into the box does not count.
    const int index = m_pEngine->currentIndex();
    if (index < 0) {
        MessageBox::Show(this, tr("Please choose an engine from the list."), QMessageBox::Ok,
                         QMessageBox::Warning);
        m_pEngine->setFocus(Qt::OtherFocusReason);
        return false;
    }
    const QString name = m_pEngine->itemText(index);
    if (!DatabaseOpen() || name.isEmpty()) {
        return false;
    }
    StEngine record;
    record.Name = name.toStdString();
    record.Query = m_strQuery.toStdString();
    record.QueryNext = m_strQueryNext.toStdString();
    record.Xstart = m_nXstart;
    record.Xstep = m_nXstep;
    record.QueryListed = m_strQueryListed.toStdString();
    record.QueryLinkTo = m_strQueryLinkTo.toStdString();
    // A failure is shown by the window, with its reason.
    if (m_pDoc->SaveEngine(record) != DBR_OK) {
        m_pSaved->clear();
        return false;
    }
    // Clearing the modified flags makes EngineEdited false until the user types again, so OK does
    // not save the same templates a second time.
    for (QLineEdit* edit :
         {m_pQuery, m_pQueryNext, m_pXstart, m_pXstep, m_pQueryLinkTo, m_pQueryListed}) {
        edit->setModified(false);
    }
    m_pSaved->setText(tr("The queries of %1 were saved.").arg(name));
    return true;
}

// A field that fails to read keeps the dialog open with that field's message.
void SettingsDialog::accept() {
    if (!ReadFields()) {
        return;
    }
    // OK keeps what the user edited: queries changed since they were loaded or saved are
    // saved now; if that fails the dialog stays open with the message.
    if (EngineEdited() && m_pEngine->currentIndex() >= 0 && !WriteEngine()) {
        return;
    }
    QDialog::accept();
}

bool SettingsDialog::eventFilter(QObject* watched, QEvent* event) {
    // The arrow keys in the thread count work the up-down, as its buttons do.
    if (watched == m_pThreads && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            StepThreads(key == Qt::Key_Up);
            // Returning true consumes the key so the line edit does not handle it as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool ShowSettingsDialog(QWidget* parent, CVexmoorDoc* doc) {
    // The dialog lives on the stack, so it is destroyed when this function returns.
    SettingsDialog dialog(doc, parent);
    dialog.SetThreads(SettingThreads());
    dialog.SetTimeout(SettingTimeout());
    // The settings change only after OK; Cancel or closing the window leaves them as they were.
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    SetSettingThreads(dialog.Threads());
    SetSettingTimeout(dialog.Timeout());
    return true;
}
