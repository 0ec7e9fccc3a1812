// EventEditor: the sheet that creates or edits an event or a whole series: title, times, all day,
// repetition, call and guests, video link, location, reminders, colour, description and people.
// It edits its own copy of the draft; nothing reaches the store until the primary button saves.
#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QHash>
#include <QLocale>
#include <QPointer>
#include <optional>

#include "calendar/CalendarField.h"
#include "calendar/CalendarModel.h"
#include "calendar/EventDraft.h"

class ErrorText;
class FlowChips;
class ProgressSpinner;
class ProminentButton;
class QAbstractButton;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
class ToggleSwitch;

class EventEditor : public QDialog {
    Q_OBJECT

public:
    EventEditor(CalendarModel *model, const CalendarModel::Editing &editing, QWidget *parent = nullptr);

    // The draft as edited so far.
    const CalendarDraft &draft() const { return m_draft.fields(); }
    const std::optional<APIError> &problem() const { return m_problem; }
    bool busy() const { return m_busy; }

    // Saves the draft; nothing while a save runs or while the title is blank.
    void save();

    // The web address found in the description, else in the location, for the empty link field.
    static std::optional<QUrl> suggestedLink(const CalendarDraft &draft);
    // The text trimmed of blanks at both ends; line breaks stay.
    static QString trimBlanks(const QString &text);
    // The display format of the start and end fields: the date as the calendar writes it ("yMMMd"),
    // with the time ("jmm") unless the event lasts all day.
    static QString fieldFormat(bool allDay, const QLocale &locale);

    static constexpr int sheetWidth = 560;
    static constexpr int sheetHeight = 680;
    static constexpr int maxPeople = 50;

public Q_SLOTS:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildForm();
    QWidget *buildTitle();
    QWidget *buildTime();
    QWidget *buildRepeats();
    QWidget *buildCall();
    QWidget *buildLink();
    QWidget *buildLocation();
    QWidget *buildReminders();
    QWidget *buildColour();
    QWidget *buildDescription();
    QWidget *buildPeople();
    QLabel *fieldErrorLine(CalendarField field, QWidget *parent);

    // Puts the draft and the state into every control.
    void refresh();
    void refreshTimes();
    void refreshRepeats();
    void refreshReminders();
    void refreshPeople();
    void refreshMatches();
    void refreshProblem();

    void setStart(const QDateTime &start);
    void setFrequency(const QString &frequency);
    void toggleWeekday(int weekday);
    void addReminder(int minutes);
    void removeReminder(int minutes);
    void invite(const QString &userId);
    void uninvite(const QString &userId);
    void finish(std::optional<APIError> result);
    bool holdsSheet() const;


    static QCoro::Task<> saveTask(QPointer<EventEditor> self, QPointer<CalendarModel> model, CalendarDraft draft,
                                  std::optional<CalendarEvent> event);

    QPointer<CalendarModel> m_model;
    const CalendarModel::Editing m_editing;
    EventDraft m_draft;
    bool m_showLocation = false;
    bool m_showDescription = false;
    std::optional<APIError> m_problem;
    bool m_busy = false;
    QString m_query;
    bool m_presented = false;  // the store's sheet has held this editor
    bool m_peopleAsked = false;

    QLineEdit *m_title = nullptr;
    QDateTimeEdit *m_start = nullptr;
    QDateTimeEdit *m_end = nullptr;
    ToggleSwitch *m_allDay = nullptr;
    QLabel *m_zoneNote = nullptr;
    QComboBox *m_repeat = nullptr;
    QWidget *m_repeatDetails = nullptr;
    QSpinBox *m_interval = nullptr;
    QDateEdit *m_until = nullptr;
    QWidget *m_weekdayRow = nullptr;
    QList<QPushButton *> m_weekdays;  // Monday to Sunday
    QLabel *m_callLabel = nullptr;
    ToggleSwitch *m_call = nullptr;
    QWidget *m_guestsRow = nullptr;
    QPlainTextEdit *m_guests = nullptr;
    QWidget *m_linkCard = nullptr;
    QLineEdit *m_link = nullptr;
    QPushButton *m_useLink = nullptr;
    QPushButton *m_addLocation = nullptr;
    QWidget *m_locationRow = nullptr;
    QLineEdit *m_location = nullptr;
    QWidget *m_reminderRow = nullptr;
    QList<QAbstractButton *> m_reminderChips;
    std::optional<QList<int>> m_shownReminders;
    QPushButton *m_addReminder = nullptr;
    QMenu *m_reminderMenu = nullptr;
    QList<QAbstractButton *> m_swatches;
    QPushButton *m_addDescription = nullptr;
    QWidget *m_descriptionRow = nullptr;
    QPlainTextEdit *m_description = nullptr;
    FlowChips *m_invited = nullptr;
    ErrorText *m_peopleError = nullptr;
    ProgressSpinner *m_peopleLoading = nullptr;
    QLabel *m_nobody = nullptr;
    QWidget *m_search = nullptr;
    QLineEdit *m_queryField = nullptr;
    QLabel *m_noMatch = nullptr;
    QWidget *m_matches = nullptr;
    QVBoxLayout *m_matchList = nullptr;
    QStringList m_shownMatches;
    QHash<CalendarField, QLabel *> m_fieldErrors;
    ErrorText *m_problemText = nullptr;
    QPushButton *m_cancel = nullptr;
    ProminentButton *m_primary = nullptr;
};
