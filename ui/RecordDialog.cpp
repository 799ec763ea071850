/*
 * Builds the record editor and checks it on OK. The grids fill the fields through the setters,
 * show the dialog, then read the getters and Expiry. The keep-date box ties the date widgets
 * together: a calendar click or edited text unticks it, and accept reads a date only when the box
 * is unticked or the typed text is long enough. accept checks the fields in a fixed order and
 * stores the ExpiryChoice only when all of them pass. SetHistory adds the charts on first use and
 * refills them after that.
 */
#include "ui/RecordDialog.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/FieldChecks.h"
#include "db/CellText.h"
#include "ui/HistoryCharts.h"
#include "ui/MessageBox.h"
#include "ui/PageFields.h"

namespace {

// Shown by accept whenever ChooseExpiryDate returns the Invalid kind.
const QString kNotADate =
    QStringLiteral("Please enter the expiry date as MM/DD/YY, MM/DD/YYYY or YYYY-MM-DD.");

::CalendarDate ToCalendarDate(const QDate& date) {
    // Copies the year, month (1 to 12) and day (1 to 31) as QDate gives them, in the form the date
    // rules of ChooseExpiryDate take.
    return {date.year(), date.month(), date.day()};
}

}  // namespace

RecordDialog::RecordDialog(Purpose purpose, QWidget* parent) : QDialog(parent), m_purpose(purpose) {
    setWindowTitle(purpose == Purpose::New ? tr("Add new URL") : tr("Edit Record"));

    m_pUrl = new QLineEdit;
    m_pUrl->setObjectName(QStringLiteral("urlEdit"));

    m_pCalendar = new QCalendarWidget;
    m_pCalendar->setObjectName(QStringLiteral("calendar"));
    m_pCalendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Starts on today, so unticking the keep box without picking a day makes today the chosen
    // date.
    m_pCalendar->setSelectedDate(QDate::currentDate());

    m_pAvailable = new QCheckBox(tr("Available"));
    m_pAvailable->setObjectName(QStringLiteral("availableCheck"));
    // Half-ticked: not checked yet; a value the user does not touch stays as it was.
    m_pAvailable->setTristate(true);
    // With tristate on, a third state is there to stand for "not checked yet", and Available maps
    // it back to nullopt.
    m_pAvailable->setCheckState(Qt::PartiallyChecked);
    m_pAvailable->setToolTip(
        tr("Ticked: can be registered; empty: taken; half-ticked: not "
           "checked yet"));
    m_pKeepDate = new QCheckBox(purpose == Purpose::New ? tr("&No expiry date")
                                                        : tr("&Keep the stored expiry date"));
    m_pKeepDate->setObjectName(QStringLiteral("keepDateCheck"));
    // With the box ticked and short or no typed text, accept leaves m_expiry at its default and
    // never calls ChooseExpiryDate.
    m_pKeepDate->setChecked(true);
    m_pTypedDate = new QLineEdit;
    m_pTypedDate->setObjectName(QStringLiteral("dateEdit"));
    m_pMonitoring = new QCheckBox(tr("Monitoring"));
    m_pMonitoring->setObjectName(QStringLiteral("monitoringCheck"));
    m_pMonitoring->setLayoutDirection(Qt::RightToLeft);  // the text left of the box
    m_pNotes = new QPlainTextEdit;
    m_pNotes->setObjectName(QStringLiteral("notesEdit"));
    // Tab moves the focus on instead of putting a tab character into the note.
    m_pNotes->setTabChangesFocus(true);

    m_pCancel = new QPushButton(tr("Cancel"));
    m_pCancel->setObjectName(QStringLiteral("cancelButton"));
    // Only OK may become the default button, so Enter in a line edit runs the checks in accept and
    // does not cancel.
    m_pCancel->setAutoDefault(false);
    m_pOk = new QPushButton(tr("OK"));
    m_pOk->setObjectName(QStringLiteral("okButton"));
    m_pOk->setDefault(true);
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Connected to the override, so every OK press goes through the checks before the dialog
    // closes.
    connect(m_pOk, &QPushButton::clicked, this, &RecordDialog::accept);

    auto* urlRow = new QHBoxLayout;
    urlRow->addWidget(new QLabel(tr("URL:")));
    urlRow->addWidget(m_pUrl, 1);

    auto* dateRow = new QGridLayout;
    dateRow->addWidget(new QLabel(tr("Registration")), 0, 0);
    dateRow->addWidget(m_pAvailable, 1, 0);
    auto* typedLabel = new QLabel(tr("Enter or Paste date\nin MM/DD/YY format:"));
    typedLabel->setAlignment(Qt::AlignCenter);
    typedLabel->setBuddy(m_pTypedDate);
    dateRow->addWidget(typedLabel, 0, 1);
    dateRow->addWidget(m_pTypedDate, 1, 1);
    dateRow->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pCancel);
    buttons->addStretch(1);
    buttons->addWidget(m_pOk);

    // The record's fields on the left; the history charts, when the row has any, beside them.
    m_pOuter = new QHBoxLayout(this);
    auto* layout = new QVBoxLayout;
    m_pOuter->addLayout(layout);
    layout->addLayout(urlRow);
    layout->addWidget(new QLabel(tr("Pick in calendar or Insert in box Expiry Date:")));
    layout->addWidget(m_pKeepDate);
    layout->addWidget(m_pCalendar);
    layout->addLayout(dateRow);
    layout->addWidget(m_pMonitoring, 0, Qt::AlignLeft);
    // The registry's word, read only: shown once the domain has been checked.
    m_pRegistry = new QGroupBox(tr("Registry"));
    m_pRegistry->setObjectName(QStringLiteral("registryBox"));
    auto* registry = new QFormLayout(m_pRegistry);
    // Each registry fact is a mouse-selectable label in its own form row with a fixed object name;
    // the lambda returns it so that SetRegistryFacts can set its text.
    const auto fact = [registry](const QString& caption, const char* name) {
        auto* label = new QLabel;
        label->setObjectName(QString::fromLatin1(name));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        registry->addRow(caption, label);
        return label;
    };
    m_pStatus = fact(tr("Status:"), "registryStatus");
    m_pExpires = fact(tr("Expires:"), "registryExpires");
    m_pCreated = fact(tr("Created:"), "registryCreated");
    m_pRegistrar = fact(tr("Registrar:"), "registryRegistrar");
    m_pChecked = fact(tr("Checked:"), "registryChecked");
    // Stays hidden until SetRegistryFacts is given a value.
    m_pRegistry->hide();
    layout->addWidget(m_pRegistry);
    auto* noteLabel = new QLabel(tr("Note:"));
    noteLabel->setBuddy(m_pNotes);
    layout->addWidget(noteLabel);
    layout->addWidget(m_pNotes, 1);
    layout->addLayout(buttons);

    // A day picked or a date typed is a date: the box lets go.
    connect(m_pCalendar, &QCalendarWidget::clicked, this,
            [this] { m_pKeepDate->setChecked(false); });
    connect(m_pCalendar, &QCalendarWidget::activated, this,
            [this] { m_pKeepDate->setChecked(false); });
    // textEdited fires only for user edits, so SetTypedDate does not untick the box; emptying the
    // field does not tick it again either.
    connect(m_pTypedDate, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!text.isEmpty()) {
            m_pKeepDate->setChecked(false);
        }
    });
}

void RecordDialog::SetRegistryFacts(const std::optional<RegistryFacts>& facts) {
    // Hiding the box leaves the labels' earlier texts in place; only a value replaces them.
    m_pRegistry->setVisible(facts.has_value());
    if (!facts) {
        return;
    }
    // A fact the registry did not give (or that did not parse) says so rather than nothing.
    const auto shown = [](const std::string& text) {
        // The empty string stands for a missing fact, so an empty status or registrar shows as
        // "not known".
        return text.empty() ? tr("not known") : QString::fromStdString(text);
    };
    m_pStatus->setText(shown(facts->Status));
    // Both dates go through FormatExpiryDate first; an empty result is shown as "not known".
    m_pExpires->setText(shown(FormatExpiryDate(facts->Expires)));
    m_pCreated->setText(shown(FormatExpiryDate(facts->Created)));
    m_pRegistrar->setText(shown(facts->Registrar));
    m_pChecked->setText(shown(facts->Checked));
}

void RecordDialog::SetHistory(const std::vector<HistoryRow>& rows) {
    if (rows.empty()) {
        return;
    }
    // Created once and put to the right of the fields with stretch 1, so later calls only replace
    // its rows.
    if (m_pHistory == nullptr) {
        m_pHistory = new HistoryCharts;
        m_pOuter->addWidget(m_pHistory, 1);
    }
    m_pHistory->SetRows(rows);
}

void RecordDialog::SetKeepDate(bool keep) {
    m_pKeepDate->setChecked(keep);
}

bool RecordDialog::KeepDate() const {
    return m_pKeepDate->isChecked();
}

void RecordDialog::SetUrl(const QString& url) {
    m_pUrl->setText(url);
}

QString RecordDialog::Url() const {
    return m_pUrl->text();
}

void RecordDialog::SetNotes(const QString& notes) {
    m_pNotes->setPlainText(notes);
}

QString RecordDialog::Notes() const {
    return m_pNotes->toPlainText();
}

void RecordDialog::SetTypedDate(const QString& text) {
    m_pTypedDate->setText(text);
}

QString RecordDialog::TypedDate() const {
    return m_pTypedDate->text();
}

void RecordDialog::SetAvailable(std::optional<bool> available) {
    // nullopt becomes half-ticked, true ticked and false empty; Available maps the states back the
    // same way.
    m_pAvailable->setCheckState(!available ? Qt::PartiallyChecked
                                           : (*available ? Qt::Checked : Qt::Unchecked));
}

std::optional<bool> RecordDialog::Available() const {
    switch (m_pAvailable->checkState()) {
        case Qt::Checked:
            return true;
        case Qt::Unchecked:
            return false;
        // Covers Qt::PartiallyChecked, the only other state.
        default:
            return std::nullopt;
    }
}

void RecordDialog::SetMonitoring(bool monitoring) {
    m_pMonitoring->setChecked(monitoring);
}

bool RecordDialog::Monitoring() const {
    return m_pMonitoring->isChecked();
}

void RecordDialog::SetCalendarDate(const QDate& date) {
    // An invalid date is ignored, so the calendar keeps whatever day it had, today at first.
    if (date.isValid()) {
        m_pCalendar->setSelectedDate(date);
    }
}

QDate RecordDialog::CalendarDate() const {
    return m_pCalendar->selectedDate();
}

// The warning is modal; the field then gets the focus with its text selected, so typing replaces
// the refused entry.
void RecordDialog::Refuse(QWidget* field, const QString& message) {
    MessageBox::Show(this, message, QMessageBox::Ok, QMessageBox::Warning);
    field->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(field)) {
        edit->selectAll();
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(field)) {
        text->selectAll();
    }
}

void RecordDialog::accept() {
    if (const auto message = TooLongMessage(Notes(), kMaxNotes)) {
        Refuse(m_pNotes, *message);
        return;
    }
    const QString typed = TypedDate();
    if (const auto message = TooLongMessage(typed, kMaxTypedDate)) {
        Refuse(m_pTypedDate, *message);
        return;
    }
    // A typed date that is not one would be stored as text no date rule can read. Unless
    // the "no date / keep" box is ticked, the calendar's day is the date, today included.
    ExpiryChoice expiry;
    // With Edit the threshold is 7: if the box is ticked, typed text of 6 characters is ignored
    // and the default choice stays, while 7 or more is read as a date despite the tick.
    if (!KeepDate() || typed.size() >= static_cast<qsizetype>(MinTypedDateLength(m_purpose))) {
        expiry = ChooseExpiryDate(typed.toStdString(), MinTypedDateLength(m_purpose),
                                  ToCalendarDate(CalendarDate()), ::CalendarDate{0, 0, 0});
    }
    if (expiry.kind == ExpiryChoice::Kind::Invalid) {
        Refuse(m_pTypedDate, kNotADate);
        return;
    }
    if (const auto message = TooLongMessage(Url(), kMaxUrl)) {
        Refuse(m_pUrl, *message);
        return;
    }
    // The host check uses the trimmed text, while Url() still returns the field untrimmed to the
    // caller.
    if (const auto message = CheckHostName(Url().trimmed().toStdString())) {
        Refuse(m_pUrl, QString::fromStdString(*message));
        return;
    }
    // Stored only once every check has passed, so a refusal or Cancel leaves Expiry as it was.
    m_expiry = expiry;
    QDialog::accept();
}
