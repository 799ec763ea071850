// The record, name and settings dialogs offscreen: what OK refuses and with which message, in
// which order the fields are checked, the thread count's up-down and the engine templates.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "GuiTestFolder.h"
#include "ModalAnswer.h"
#include "app/CVexmoorDoc.h"
#include "app/InstallFolder.h"
#include "app/Settings.h"
#include "db/CDomainDatabase.h"
#include "ui/AskNameDialog.h"
#include "ui/MessageBox.h"
#include "ui/RecordDialog.h"
#include "ui/SettingsDialog.h"

namespace {

// The refusal texts are compared word for word with MessageBox::LastText(), so a change to a
// dialog's wording must also be made here. This one is shown when a numeric settings field does
// not parse as a whole number, including when the field is empty.
const QString kNotAnInteger = QStringLiteral("Please enter an integer.");
// Shown when the record dialog reads a typed expiry text and cannot make a date of it. Texts below
// the dialog's length threshold are never read, so they never raise it.
const QString kNotADate =
    QStringLiteral("Please enter the expiry date as MM/DD/YY, MM/DD/YYYY or YYYY-MM-DD.");

// Builds the range refusal from the limits the dialog enforces; for example, Between(1, 300) gives
// "...between 1 and 300." for the timeout field.
QString Between(int min, int max) {
    return QStringLiteral("Please enter an integer between %1 and %2.").arg(min).arg(max);
}

// Builds the length refusal. The limit counts characters, so a 200-character text of accented
// letters passes a limit of 200.
QString NoMoreThan(int limit) {
    return QStringLiteral("Please enter no more than %1 characters.").arg(limit);
}

// Looks a dialog field up by its object name, with QLineEdit as the default type because most
// fields are line edits. A wrong name or type returns null and logs the name, so a failing test
// shows which lookup missed.
template <typename T = QLineEdit>
T* Field(QWidget* dialog, const QString& name) {
    auto* field = dialog->findChild<T*>(name);
    if (field == nullptr) {
        qWarning("no field %s", qPrintable(name));
    }
    return field;
}

// QAbstractButton::click() emits clicked() synchronously, so same-thread handlers, the dialog's
// checks and any message box have run before the next line of the test.
void Click(QWidget* dialog, const char* button) {
    Field<QPushButton>(dialog, QString::fromLatin1(button))->click();
}

// The settings dialog's fields, by name, set to the texts given (others left alone).
void Fill(QWidget* dialog, std::initializer_list<std::pair<const char*, QString>> fields) {
    // Each pair names a line edit; the fields are set in list order, which is not the order the
    // dialog checks them. Fields not named keep their current text.
    for (const auto& [name, text] : fields) {
        // Uses Field's default QLineEdit type, so every name given to Fill must be a line edit.
        QLineEdit* edit = Field(dialog, QString::fromLatin1(name));
        edit->setText(text);
        edit->setModified(true);  // as typing does
    }
}

}  // namespace

// QTest runs each private slot between init() and cleanup(), so every test gets its own temporary
// folder, database copy, document and message-box baseline.
class TestDialogs : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void recordDialogChecksNoteThenDateThenUrl();
    void recordDialogReadsTypedDatesFromItsThreshold_data();
    void recordDialogReadsTypedDatesFromItsThreshold();
    void askNameTakesTwentyCharacters();
    void settingsShowTheCurrentNumbersAndOnlyOkKeepsChanges();
    void settingsRefuseBadFieldsInOrder_data();
    void settingsRefuseBadFieldsInOrder();
    void upDownStaysWithinOneAndHundred_data();
    void upDownStaysWithinOneAndHundred();
    void upDownReadsTheFieldsFirst();
    void enginesLoadAndOnlySaveWrites();
    void saveNeedsAnEngineFromTheList();

  private:
    // Owns the temporary folder that holds the database copy, the QSettings file and the install
    // path. It is reset last in cleanup so the document is gone before its files are removed.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The settings dialog saves through the document; the tests look at its database.
    std::unique_ptr<CVexmoorDoc> m_doc;
    // Not owned: it is the document's database, so it is cleared before m_doc is destroyed.
    CDomainDatabase* m_db = nullptr;
    // The message-box counter is not reset between tests, so each test compares ShownCount()
    // against this baseline to count only the boxes its own steps raised.
    int m_boxesBefore = 0;
};

// Gives each test a fresh copy of the template database, opened through a document, and message
// boxes that answer Ok.
void TestDialogs::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // What the window remembers lives in the test's folder, not the user's settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       m_dir->filePath(QStringLiteral("config")));
    // Points the global install path at the test folder before the database is copied and the
    // document is created.
    g_strInstallPath = m_dir->path().toStdString();
    const QString path = m_dir->filePath(QStringLiteral("dialogs.mdb"));
    // The test opens and writes this copy, so the template it was copied from stays unchanged
    // between tests.
    QVERIFY(CopyTemplateDatabase(path));
    m_doc = std::make_unique<CVexmoorDoc>(nullptr);
    // The settings dialogs read and save engines through this document's domain database.
    QVERIFY(m_doc->OpenKeepingTemp(path.toStdString()));
    m_db = m_doc->DomainDB();
    // A refusal box is answered with Ok, so a refused click returns to the test with the dialog
    // still open.
    MessageBox::SetTestAnswer(QMessageBox::Ok);
    // Taken after the answer is set, so only boxes raised inside the test body are counted.
    m_boxesBefore = MessageBox::ShownCount();
}

// Cleanup runs in a fixed order. The canned answer is cleared first, then the borrowed pointer,
// then the document, which closes its database before the folder holding it is deleted.
void TestDialogs::cleanup() {
    MessageBox::SetTestAnswer(QMessageBox::NoButton);
    m_db = nullptr;
    m_doc.reset();
    m_dir.reset();
    // Restores default-constructed settings, so thread and timeout values set by one test cannot
    // leak into the next.
    g_Settings = StSettings();
}

// All three fields start one character over their limits (201, 21 and 101). Each OK click reports
// only the first field still too long and moves focus there, which proves the order: notes, then
// date, then URL.
void TestDialogs::recordDialogChecksNoteThenDateThenUrl() {
    RecordDialog dialog(RecordDialog::Purpose::Edit);
    dialog.show();
    auto* notes = Field<QPlainTextEdit>(&dialog, QStringLiteral("notesEdit"));
    auto* date = Field(&dialog, QStringLiteral("dateEdit"));
    auto* url = Field(&dialog, QStringLiteral("urlEdit"));
    // 201 characters is one over the notes limit of 200.
    notes->setPlainText(QString(201, u'n'));
    date->setText(QString(21, u'1'));
    url->setText(QString(101, u'u'));

    struct Step {
        QWidget* field;
        QString message;
    };
    // Each step pairs the field that should get focus with the message that the next click should
    // produce.
    const Step steps[] = {{notes, NoMoreThan(200)}, {date, NoMoreThan(20)}, {url, NoMoreThan(100)}};
    for (const Step& step : steps) {
        // The field checks run in order and stop at the first refusal, so each click raises
        // exactly one box.
        Click(&dialog, "okButton");
        QCOMPARE(MessageBox::LastText(), step.message);
        QCOMPARE(dialog.focusWidget(), step.field);
        QVERIFY(dialog.isVisible());
        // Mend this field: the next one is refused.
        if (step.field == notes) {
            // Limits count characters, not bytes.
            notes->setPlainText(QString(200, u'é'));
        } else if (step.field == date) {
            // Once the date is cleared it no longer trips its length limit, so the third click
            // gets through to the URL check.
            date->clear();
        }
    }
    // 100 characters are taken, when they make a domain name.
    url->setText(QString(60, u'u') + QStringLiteral(".") + QString(35, u'u') +
                 QStringLiteral(".com"));
    // The URL from the line above is 60 + 1 + 35 + 4 = 100 characters, exactly the limit, and it
    // has the shape of a domain name, so OK accepts and closes the dialog.
    Click(&dialog, "okButton");
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
    // Three boxes, one per refused step; the accepting click raised none.
    QCOMPARE(MessageBox::ShownCount(), m_boxesBefore + 3);
}

// The rows map the typed length to a result. In Edit a typed text of 6 characters is ignored and
// one of 7 is read; in New a text of 7 is ignored and one of 8 is read. A text that is read but is
// no date is refused.
void TestDialogs::recordDialogReadsTypedDatesFromItsThreshold_data() {
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");  // "refused": OK shows the message, "keep": no date

    // Six characters is below the Edit threshold, so the text is never parsed and OK leaves the
    // stored expiry alone.
    QTest::newRow("edit, 6 characters") << true << "3/7/04"
                                        << "keep";
    QTest::newRow("edit, 7 characters") << true << "3/07/04"
                                        << "2004-03-07";
    // At seven characters the text is parsed, and since it is not a date OK refuses it.
    QTest::newRow("edit, 7 characters, no date") << true << "3/7/04x"
                                                 << "refused";
    // The text has the right shape but names a day the calendar lacks, so it is refused like any
    // non-date.
    QTest::newRow("edit, no such day") << true << "02/30/2024"
                                       << "refused";
    QTest::newRow("new, 7 characters") << false << "3/07/04"
                                       << "keep";
    // In New the same seven characters fall under the threshold, so even non-date text is dropped
    // without a message.
    QTest::newRow("new, 7 characters, no date") << false << "3/7/04x"
                                                << "keep";
    QTest::newRow("new, 8 characters") << false << "03/07/04"
                                       << "2004-03-07";
    // The ISO form accepts one-digit month and day; at 8 characters it is read, and it is stored
    // zero-padded as YYYY-MM-DD.
    QTest::newRow("new, ISO") << false << "2004-3-7"
                              << "2004-03-07";
    // Eight characters reach the New threshold, so the text is parsed and refused.
    QTest::newRow("new, 8 characters, no date") << false << "tomorrow"
                                                << "refused";
}

// One dialog per row: the URL is valid, so the typed date is the only thing OK can refuse.
void TestDialogs::recordDialogReadsTypedDatesFromItsThreshold() {
    QFETCH(bool, edit);
    QFETCH(QString, typed);
    QFETCH(QString, stored);

    RecordDialog dialog(edit ? RecordDialog::Purpose::Edit : RecordDialog::Purpose::New);
    // The purpose decides the title, as well as which length threshold applies to the typed date.
    QCOMPARE(dialog.windowTitle(),
             edit ? QStringLiteral("Edit Record") : QStringLiteral("Add new URL"));
    dialog.show();
    // A valid domain, so the URL check that runs after the date cannot be what refuses.
    dialog.SetUrl(QStringLiteral("example.com"));
    dialog.SetTypedDate(typed);
    Click(&dialog, "okButton");
    // For a refused row the dialog stays visible and no result is set, so the test only checks the
    // message.
    if (stored == QStringLiteral("refused")) {
        QVERIFY(dialog.isVisible());
        QCOMPARE(MessageBox::LastText(), kNotADate);
        return;
    }
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Accepted rows raise no box at all, including the rows whose typed text is dropped.
    QCOMPARE(MessageBox::ShownCount(), m_boxesBefore);
    if (stored == QStringLiteral("keep")) {
        // Keep means OK leaves the stored expiry as it was, whatever was typed.
        QCOMPARE(dialog.Expiry().kind, ExpiryChoice::Kind::Keep);
    } else {
        QCOMPARE(dialog.Expiry().kind, ExpiryChoice::Kind::Set);
        // The expiry is carried as an ISO string, so a typed month/day/year text comes out
        // reordered and zero-padded.
        QCOMPARE(QString::fromStdString(dialog.Expiry().iso), stored);
    }
}

// AnswerNextDialog runs the lambda on the dialog that Ask() then opens. Ask() returns only after
// the lambda's last action closes the dialog: the text on OK, nullopt on Escape.
void TestDialogs::askNameTakesTwentyCharacters() {
    AnswerNextDialog<AskNameDialog>([](AskNameDialog* dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Please enter name"));
        auto* name = Field(dialog, QStringLiteral("nameEdit"));
        // One character over the limit of 20.
        name->setText(QString(21, u'x'));
        Click(dialog, "okButton");
        QCOMPARE(MessageBox::LastText(), NoMoreThan(20));
        QVERIFY(dialog->isVisible());
        // A shorter name is then accepted; the apostrophe shows that quote characters are returned
        // untouched.
        name->setText(QStringLiteral("my filter's name"));
        Click(dialog, "okButton");
    });
    // The second click in the lambda accepted the dialog, so Ask() returns the name typed last.
    QCOMPARE(AskNameDialog::Ask(nullptr),
             std::optional<QString>(QStringLiteral("my filter's name")));

    // Escape cancels; there is no Cancel button.
    AnswerNextDialog<AskNameDialog>([](AskNameDialog* dialog) {
        // The dialog is looked up without Field, so a missing button does not log a warning.
        QVERIFY(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton")) == nullptr);
        Field(dialog, QStringLiteral("nameEdit"))->setText(QStringLiteral("dropped"));
        // QDialog rejects on Escape, so the name typed just before is discarded.
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    // A rejected dialog gives nullopt, never an empty string.
    QCOMPARE(AskNameDialog::Ask(nullptr), std::nullopt);
}

// The current thread count and timeout are set before the dialog opens. The same edits are then
// made twice, once cancelled and once accepted, to show that only OK writes them back.
void TestDialogs::settingsShowTheCurrentNumbersAndOnlyOkKeepsChanges() {
    SetSettingThreads(20);
    SetSettingTimeout(10);
    // This document has no database open, so the engine part of the dialog has nothing to load.
    CVexmoorDoc doc(nullptr);

    // Cancel runs before OK. If the order were reversed, the cancel pass would find the
    // already-saved 50 and 300 in the fields.
    for (const char* button : {"cancelButton", "okButton"}) {
        AnswerNextDialog<SettingsDialog>([button](SettingsDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Settings"));
            // The fields are filled from the global settings when the dialog opens.
            QCOMPARE(Field(dialog, QStringLiteral("threadsEdit"))->text(), QStringLiteral("20"));
            QCOMPARE(Field(dialog, QStringLiteral("timeoutEdit"))->text(), QStringLiteral("10"));
            // Without a database no engine is chosen, its templates empty.
            auto* engines = Field<QComboBox>(dialog, QStringLiteral("engineCombo"));
            QCOMPARE(engines->currentIndex(), -1);
            QVERIFY(engines->currentText().isEmpty());
            QVERIFY(Field(dialog, QStringLiteral("queryEdit"))->text().isEmpty());
            QVERIFY(Field(dialog, QStringLiteral("queryLinkToEdit"))->text().isEmpty());
            // The start field reads "0" even though no engine is chosen.
            QCOMPARE(Field(dialog, QStringLiteral("xstartEdit"))->text(), QStringLiteral("0"));
            // 50 and 300 are inside both ranges, so neither button raises a box.
            Fill(dialog, {{"threadsEdit", "50"}, {"timeoutEdit", "300"}});
            Click(dialog, button);
        });
        // Returns true only when the dialog was accepted.
        const bool accepted = ShowSettingsDialog(nullptr, &doc);
        QCOMPARE(accepted, std::string_view(button) == "okButton");
        // After Cancel the edits must not have reached the settings.
        if (!accepted) {
            QCOMPARE(SettingThreads(), 20);
            QCOMPARE(SettingTimeout(), 10);
        }
    }
    // After the OK pass the typed values are kept.
    QCOMPARE(SettingThreads(), 50);
    QCOMPARE(SettingTimeout(), 300);
    // No box in either pass: 300 is the highest timeout accepted.
    QCOMPARE(MessageBox::ShownCount(), m_boxesBefore);
}

// The rows fix the order of the checks as threads, timeout, query, start value. Threads must be
// 1–100, timeout 1–300, the query at most 255 characters, and the start value an integer, where
// negative values are accepted.
void TestDialogs::settingsRefuseBadFieldsInOrder_data() {
    QTest::addColumn<QString>("threads");
    QTest::addColumn<QString>("timeout");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("xstart");
    QTest::addColumn<QString>("message");  // empty: accepted
    QTest::addColumn<QString>("field");

    // 256 characters, one over the query limit of 255.
    const QString longQuery(256, u'q');
    QTest::newRow("threads not a number") << "ten"
                                          << "10"
                                          << ""
                                          << "0" << kNotAnInteger << "threadsEdit";
    // An empty field counts as not an integer rather than as zero.
    QTest::newRow("threads empty") << ""
                                   << "10"
                                   << ""
                                   << "0" << kNotAnInteger << "threadsEdit";
    // Zero parses as an integer but falls below the range, so the range message is shown, not the
    // integer one.
    QTest::newRow("threads 0") << "0"
                               << "10"
                               << ""
                               << "0" << Between(1, 100) << "threadsEdit";
    QTest::newRow("threads 101") << "101"
                                 << "10"
                                 << ""
                                 << "0" << Between(1, 100) << "threadsEdit";
    // Every field is bad here, yet only the thread count is reported, because the checks stop at
    // the first field they refuse.
    QTest::newRow("threads first") << "0"
                                   << "0" << longQuery << "x" << Between(1, 100) << "threadsEdit";
    QTest::newRow("timeout 0") << "5"
                               << "0"
                               << ""
                               << "0" << Between(1, 300) << "timeoutEdit";
    QTest::newRow("timeout 301") << "5"
                                 << "301"
                                 << ""
                                 << "0" << Between(1, 300) << "timeoutEdit";
    // A decimal does not parse as an integer, so the range is never reached.
    QTest::newRow("timeout 1.5") << "5"
                                 << "1.5"
                                 << ""
                                 << "0" << kNotAnInteger << "timeoutEdit";
    // Threads and timeout are valid while both the query and the start value are bad; the query is
    // reported, so it is checked before the start value.
    QTest::newRow("query too long") << "5"
                                    << "10" << longQuery << "x" << NoMoreThan(255) << "queryEdit";
    QTest::newRow("start value not a number") << "5"
                                              << "10"
                                              << ""
                                              << "x" << kNotAnInteger << "xstartEdit";
    // Every field sits at its lowest accepted value, with the query exactly 255 characters long
    // and a negative start value.
    QTest::newRow("lowest") << "1"
                            << "1" << QString(255, u'q') << "-5"
                            << ""
                            << "";
    // The upper ends of both ranges are accepted.
    QTest::newRow("highest") << "100"
                             << "300"
                             << ""
                             << "0"
                             << ""
                             << "";
}

// Each row fills all four fields at once and clicks OK a single time, so the row shows which
// refusal comes first.
void TestDialogs::settingsRefuseBadFieldsInOrder() {
    QFETCH(QString, threads);
    QFETCH(QString, timeout);
    QFETCH(QString, query);
    QFETCH(QString, xstart);
    QFETCH(QString, message);
    QFETCH(QString, field);

    // A dialog over the test's document, which has a database, so the engine fields are filled in.
    SettingsDialog dialog(m_doc.get());
    dialog.show();
    Fill(&dialog, {{"threadsEdit", threads},
                   {"timeoutEdit", timeout},
                   {"queryEdit", query},
                   {"xstartEdit", xstart}});
    Click(&dialog, "okButton");
    // An empty message means the row must be accepted, with Threads() and Timeout() returning the
    // typed numbers.
    if (message.isEmpty()) {
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.Threads(), threads.toInt());
        QCOMPARE(dialog.Timeout(), timeout.toInt());
        QCOMPARE(MessageBox::ShownCount(), m_boxesBefore);
        return;
    }
    QCOMPARE(MessageBox::LastText(), message);
    // Exactly one box: the checks stop after the first field they refuse.
    QCOMPARE(MessageBox::ShownCount(), m_boxesBefore + 1);
    QVERIFY(dialog.isVisible());
    // Focus moves to the refused field so the user can correct it.
    QCOMPARE(dialog.focusWidget(), Field(&dialog, field));
}

// The arrows step the count by one and clamp it to 1–100. At a bound the value stays where it is,
// with no message.
void TestDialogs::upDownStaysWithinOneAndHundred_data() {
    QTest::addColumn<int>("threads");
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("after");

    QTest::newRow("up from 20") << 20 << true << 21;
    QTest::newRow("down from 20") << 20 << false << 19;
    QTest::newRow("up to 100") << 99 << true << 100;
    QTest::newRow("up at 100") << 100 << true << 100;
    QTest::newRow("down to 1") << 2 << false << 1;
    QTest::newRow("down at 1") << 1 << false << 1;
}

// The same step is tried twice, with the arrow button and with the arrow key, from the same
// starting value.
void TestDialogs::upDownStaysWithinOneAndHundred() {
    QFETCH(int, threads);
    QFETCH(bool, up);
    QFETCH(int, after);

    // The thread arrows work without a document.
    SettingsDialog dialog(nullptr);
    dialog.show();
    // Sets the thread field directly, as the dialog's own setter.
    dialog.SetThreads(threads);
    auto* arrow = Field<QToolButton>(
        &dialog, up ? QStringLiteral("threadsUp") : QStringLiteral("threadsDown"));
    QTest::mouseClick(arrow, Qt::LeftButton);
    QCOMPARE(Field(&dialog, QStringLiteral("threadsEdit"))->text(), QString::number(after));

    // The arrow keys in the field do the same.
    dialog.SetThreads(threads);
    // An Up or Down key in the thread field steps the same way as the arrow buttons.
    QTest::keyClick(Field(&dialog, QStringLiteral("threadsEdit")), up ? Qt::Key_Up : Qt::Key_Down);
    QCOMPARE(dialog.Threads(), after);
    // Clamping at either bound raises no box.
    QCOMPARE(MessageBox::ShownCount(), m_boxesBefore);
}

// Before a step, the arrow validates the typed fields and starts from the text in the thread
// field.
void TestDialogs::upDownReadsTheFieldsFirst() {
    SettingsDialog dialog(nullptr);
    dialog.show();
    // A typed count is where the step starts from.
    Fill(&dialog, {{"threadsEdit", "42"}, {"timeoutEdit", "30"}});
    // Starts from the typed 42, not from the count the dialog opened with, so the result is 43.
    QTest::mouseClick(Field<QToolButton>(&dialog, QStringLiteral("threadsUp")), Qt::LeftButton);
    QCOMPARE(Field(&dialog, QStringLiteral("threadsEdit"))->text(), QStringLiteral("43"));

    // A field that is refused stops the step.
    Fill(&dialog, {{"timeoutEdit", "999"}});
    QTest::mouseClick(Field<QToolButton>(&dialog, QStringLiteral("threadsUp")), Qt::LeftButton);
    // The refusal is the timeout's range message, even though the click was on the thread arrow.
    QCOMPARE(MessageBox::LastText(), Between(1, 300));
    // The refused step leaves the count at 43.
    QCOMPARE(Field(&dialog, QStringLiteral("threadsEdit"))->text(), QStringLiteral("43"));
    // Focus moves to the field that stopped the step.
    QCOMPARE(dialog.focusWidget(), Field(&dialog, QStringLiteral("timeoutEdit")));
}

// Engines are listed from the document's database. Choosing an engine reloads its templates,
// throwing away edits that were not saved; Save writes the shown engine's templates and keeps the
// dialog open; OK writes any later edit.
void TestDialogs::enginesLoadAndOnlySaveWrites() {
    SettingsDialog dialog(m_doc.get());
    dialog.show();
    auto* engines = Field<QComboBox>(&dialog, QStringLiteral("engineCombo"));
    QStringList names;
    for (int i = 0; i < engines->count(); ++i) {
        names << engines->itemText(i);
    }
    // The expected list is in case-insensitive alphabetical order.
    QCOMPARE(names, QStringList({"Alexa", "AllTheWeb", "Altavista", "AOL", "DMOZ", "Google",
                                 "Hotbot", "LookSmart", "MSN", "Yahoo"}));
    // QComboBox::setCurrentIndex does not emit activated(), which only fires for a user's choice,
    // so the signal is emitted by hand to run the dialog's handler as a pick would.
    const auto choose = [engines](const QString& name) {
        const int index = engines->findText(name);
        engines->setCurrentIndex(index);
        emit engines->activated(index);
    };
    // Returns std::string so the field can be compared directly with StEngine's members.
    const auto text = [&dialog](const char* name) {
        return Field(&dialog, QString::fromLatin1(name))->text().toStdString();
    };
    // It opens on the first engine of the list, its templates shown.
    QCOMPARE(engines->currentIndex(), 0);
    // On opening, the first engine is selected and its templates are shown.
    QCOMPARE(text("queryLinkToEdit"), m_db->GetEngine("Alexa")->QueryLinkTo);

    // Held before any save, so the object keeps the originally stored templates for the
    // comparisons further down.
    const std::unique_ptr<StEngine> google = m_db->GetEngine("Google");
    QVERIFY(google != nullptr);
    choose(QStringLiteral("Google"));
    QCOMPARE(text("queryEdit"), google->Query);
    QCOMPARE(text("queryNextEdit"), google->QueryNext);
    // The numeric start and step fields are shown as decimal text.
    QCOMPARE(text("xstartEdit"), std::to_string(google->Xstart));
    QCOMPARE(text("xstepEdit"), std::to_string(google->Xstep));
    QCOMPARE(text("queryLinkToEdit"), google->QueryLinkTo);
    QCOMPARE(text("queryListedEdit"), google->QueryListed);

    // An edit not saved is lost when another engine is chosen.
    Fill(&dialog, {{"queryLinkToEdit", "http://lost.test/?q=!K"}});
    // Choosing another engine reloads the fields from the database, discarding the edit that was
    // not saved.
    choose(QStringLiteral("MSN"));
    QCOMPARE(text("queryLinkToEdit"), m_db->GetEngine("MSN")->QueryLinkTo);
    // Returning to the first engine shows its stored link template, not the edit that was lost.
    choose(QStringLiteral("Google"));
    QCOMPARE(text("queryLinkToEdit"), google->QueryLinkTo);

    // Save writes the templates shown, apostrophes and all, and the engines are reloaded.
    Fill(&dialog, {{"queryLinkToEdit", "http://links.test/?q='!K'"},
                   {"xstartEdit", "20"},
                   {"xstepEdit", "-10"}});
    // Save leaves the dialog open and confirms in a label instead of a message box.
    Click(&dialog, "saveButton");
    QVERIFY(dialog.isVisible());
    QCOMPARE(Field<QLabel>(&dialog, QStringLiteral("savedLabel"))->text(),
             QStringLiteral("The queries of Google were saved."));
    // Read back from the database after the save.
    std::unique_ptr<StEngine> saved = m_db->GetEngine("Google");
    // The apostrophes are stored as typed.
    QCOMPARE(saved->QueryLinkTo, std::string("http://links.test/?q='!K'"));
    QCOMPARE(saved->Xstart, 20);
    // A negative step is accepted and stored.
    QCOMPARE(saved->Xstep, -10);
    // Templates that were not edited keep their stored values.
    QCOMPARE(saved->Query, google->Query);
    QCOMPARE(m_db->GetEngine("MSN")->QueryLinkTo, m_db->GetEngine("MSN")->QueryLinkTo);

    // OK keeps a template edited since the last Save.
    Fill(&dialog, {{"queryEdit", "http://kept.test/?q=!K"}});
    // Accepting the dialog also writes the shown engine's templates, including the query edited
    // after the last Save.
    Click(&dialog, "okButton");
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(m_db->GetEngine("Google")->Query, std::string("http://kept.test/?q=!K"));
    // The link template from the earlier Save is still stored.
    QCOMPARE(m_db->GetEngine("Google")->QueryLinkTo, std::string("http://links.test/?q='!K'"));
    // Loading, choosing, saving and accepting raised no box.
    QCOMPARE(MessageBox::ShownCount(), m_boxesBefore);
}

// Save needs an engine chosen from the list, and it needs a database to write to.
void TestDialogs::saveNeedsAnEngineFromTheList() {
    // The engine's stored query, read before the dialog opens, for the comparison after Save.
    const std::unique_ptr<StEngine> before = m_db->GetEngine("MSN");
    SettingsDialog dialog(m_doc.get());
    dialog.show();
    // A name typed into the box is not a choice from the list.
    auto* engines = Field<QComboBox>(&dialog, QStringLiteral("engineCombo"));
    // Index -1 means no list entry is chosen, even though the box then shows the same text as an
    // entry.
    engines->setCurrentIndex(-1);
    engines->setEditText(QStringLiteral("MSN"));
    Fill(&dialog, {{"queryEdit", "http://typed.test/?q=!K"}});
    // Save is refused with a message because no entry is chosen.
    Click(&dialog, "saveButton");
    QCOMPARE(MessageBox::LastText(), QStringLiteral("Please choose an engine from the list."));
    // The refused Save wrote nothing.
    QCOMPARE(m_db->GetEngine("MSN")->Query, before->Query);

    // Without a database nothing is saved, and nothing is said.
    SettingsDialog closed(nullptr);
    // A dialog with no document.
    closed.show();
    auto* closedEngines = Field<QComboBox>(&closed, QStringLiteral("engineCombo"));
    // The pick is signalled by hand, as in the test above.
    closedEngines->setCurrentIndex(closedEngines->findText(QStringLiteral("MSN")));
    emit closedEngines->activated(closedEngines->currentIndex());
    // With no database the template fields stay empty after the pick.
    QVERIFY(Field(&closed, QStringLiteral("queryEdit"))->text().isEmpty());
    // Counted here because the earlier refusal already raised one box.
    const int boxes = MessageBox::ShownCount();
    Click(&closed, "saveButton");
    // Save with no database raises no box and writes nothing.
    QCOMPARE(MessageBox::ShownCount(), boxes);
}

// QTEST_MAIN creates the application object and runs the private slots in the order they are
// declared.
QTEST_MAIN(TestDialogs)
#include "TestDialogs.moc"
