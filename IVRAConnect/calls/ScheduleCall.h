// ScheduleCall: the sheet that schedules a call in a conversation as a calendar event: everyone in
// the conversation but the user is invited, outside guests by e-mail; it confirms the start that
// the server stored.
#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>

#include "service/APIError.h"
#include "service/ChatRecords.h"
#include "service/JSONValue.h"

class CallStore;
class ErrorText;
class ProminentButton;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class ScheduleCall : public QDialog {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    // `now` gives the current time (the system clock when empty). The call store schedules.
    ScheduleCall(Conversation conversation, CallStore *calls, QWidget *parent = nullptr, Clock now = {});

    // The top of the hour after `now`, on the local clock: 14:37 and 14:00 both give 15:00.
    static QDateTime nextHour(const QDateTime &now);
    // "Call: " and the conversation's name, at most 200 characters as the user sees them.
    static QString proposedTitle(const QString &name);
    // The lengths offered, in minutes, and how each is labelled.
    static QList<int> lengths();
    static QString lengthLabel(int minutes);

    // Creates the event; nothing while a save runs or while the title is blank.
    void save();

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildForm();
    QWidget *buildConfirmation();
    void refresh();
    void fitGuests();
    void finish(const QDateTime &start);
    // Ends a save that failed; none: it was cancelled, and nothing is shown.
    void fail(const std::optional<APIError> &error);
    static QCoro::Task<> saveTask(QPointer<ScheduleCall> self, QPointer<CallStore> calls, Conversation conversation,
                                  QString title, QDateTime start, int minutes, QStringList guests);

    Conversation m_conversation;
    QPointer<CallStore> m_calls;
    bool m_busy = false;
    std::optional<APIError> m_error;

    QWidget *m_form;
    QWidget *m_confirmed;
    QLineEdit *m_title;
    QLabel *m_titleError;
    QDateTimeEdit *m_start;
    QComboBox *m_length;
    QPlainTextEdit *m_guests;
    ErrorText *m_generalError;
    ProminentButton *m_schedule;
    QLabel *m_confirmation;
    QPushButton *m_done;
};
