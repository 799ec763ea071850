#pragma once
// "Edit Record": the URL, the expiry date (picked in a calendar or typed, or explicitly none /
// kept as stored), the Available flag (yes, no, or not checked yet), the Monitoring flag and
// the note of one domain row. The grids fill it before showing it and read it after OK; OK
// refuses entries that are too long, a typed date that is not one and a URL that is not a
// domain name. A checked domain also shows where the registry says it stands in its life
// (status, dates, registrar); those are read only. A row of Domain Monitoring with kept
// measurements shows their charts beside.

#include <QDate>
#include <QDialog>
#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

#include "base/DateText.h"
#include "db/DomainFacts.h"
#include "db/HistoryTable.h"

class HistoryCharts;
class QCalendarWidget;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class RecordDialog : public QDialog {
    Q_OBJECT

  public:
    // Edit reads a typed date from 7 characters on, New (titled "Add new URL") from 8 on;
    // shorter typed text is ignored in favour of the calendar.
    enum class Purpose { Edit, New };

    static constexpr int kMaxNotes = 200;
    static constexpr int kMaxTypedDate = 20;
    static constexpr int kMaxUrl = 100;

    explicit RecordDialog(Purpose purpose, QWidget* parent = nullptr);

    static std::size_t MinTypedDateLength(Purpose purpose) {
        return purpose == Purpose::Edit ? 7 : 8;
    }

    void SetUrl(const QString& url);
    QString Url() const;
    void SetNotes(const QString& notes);
    QString Notes() const;
    void SetTypedDate(const QString& text);
    QString TypedDate() const;
    // Yes, no, or nothing: not checked yet ("?"), which the box shows half-ticked.
    void SetAvailable(std::optional<bool> available);
    std::optional<bool> Available() const;
    void SetMonitoring(bool monitoring);
    bool Monitoring() const;
    // An invalid date leaves the calendar on today.
    void SetCalendarDate(const QDate& date);
    QDate CalendarDate() const;
    // The "no date / keep" box: ticked, the stored date stays (a new row gets none). It
    // starts ticked; picking a day or typing a date clears it.
    void SetKeepDate(bool keep);
    bool KeepDate() const;

    // The registry's facts of the domain: shown in the Registry box, which stays hidden
    // without them.
    void SetRegistryFacts(const std::optional<RegistryFacts>& facts);
    QGroupBox* RegistryBox() const { return m_pRegistry; }
    // The kept measurements of the row (oldest first): charts beside the fields. Nothing
    // changes for no rows.
    void SetHistory(const std::vector<HistoryRow>& rows);
    HistoryCharts* History() const { return m_pHistory; }

    // What the entries mean for the stored expiry date; set by OK.
    const ExpiryChoice& Expiry() const { return m_expiry; }

    // Checks the note, the typed date and the URL, in this order; the first that fails shows
    // its message, takes the focus and keeps the dialog open.
    void accept() override;

  private:
    void Refuse(QWidget* field, const QString& message);

    Purpose m_purpose;
    ExpiryChoice m_expiry;
    QLineEdit* m_pUrl = nullptr;
    QCalendarWidget* m_pCalendar = nullptr;
    QCheckBox* m_pAvailable = nullptr;
    QLineEdit* m_pTypedDate = nullptr;
    QCheckBox* m_pMonitoring = nullptr;
    QCheckBox* m_pKeepDate = nullptr;
    QPlainTextEdit* m_pNotes = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
    QGroupBox* m_pRegistry = nullptr;
    QLabel* m_pStatus = nullptr;
    QLabel* m_pExpires = nullptr;
    QLabel* m_pCreated = nullptr;
    QLabel* m_pRegistrar = nullptr;
    QLabel* m_pChecked = nullptr;
    QHBoxLayout* m_pOuter = nullptr;
    HistoryCharts* m_pHistory = nullptr;
};
