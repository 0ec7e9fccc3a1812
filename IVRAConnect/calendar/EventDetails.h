// EventDetails: the sheet of one occurrence: when, where, how it repeats, who comes and how they
// answered; from it the user joins, answers, copies, exports, duplicates, edits or deletes.
#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>

#include "service/CalendarRecords.h"

class CalendarModel;
class ErrorText;
class QBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

class EventDetails : public QDialog {
    Q_OBJECT

public:
    struct Hooks {
        // Joins the call of an event's conversation.
        std::function<void(const QString &conversationId, const QString &title)> joinCall;
    };

    EventDetails(CalendarModel *model, CalendarItem item, Hooks hooks, QWidget *parent = nullptr);

    // The symbol of an answer ("circle" for any unknown one).
    static QString responseSymbol(const QString &response);
    // The description as rich text: its http and https links clickable, everything else escaped.
    static QString linked(const QString &text);
    // "2 going · 1 declined": the count of each answer given, in a fixed order, in lower case.
    static QString answerSummary(const QList<CalendarAttendee> &attendees);

    // Close and Escape: the sheet goes, and the model shows none.
    void reject() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    // The event as the model has it now: the open item's when it is this event, else the one opened.
    CalendarEvent current() const;
    // The opened occurrence's dates with the current event.
    CalendarItem shown() const;
    bool isOurs() const;

    QWidget *buildTitleRow();
    QWidget *buildDeleteConfirm();
    QWidget *buildAnswerRow();
    QToolButton *icon(const QString &name, const QString &symbol, const QString &help);

    void refresh();
    void rebuildDetails(const CalendarEvent &event);
    void updateTitleRow(const CalendarEvent &event);
    void updateAnswers(const CalendarEvent &event);
    void updateJoin();
    void updateBusy();
    void setProblem(std::optional<QString> problem);

    // One details row: the symbol in an 18-point column, then its content.
    QWidget *row(const QString &name, const QString &symbol, const QString &label, QBoxLayout *&content);
    QWidget *buildJoin(const CalendarEvent &event);
    void buildPeople(const CalendarEvent &event, QBoxLayout *content);

    void copy();
    void download();
    void join();
    void answer(const QString &response);
    void confirmDelete();

    static QCoro::Task<> settle(QPointer<EventDetails> self, QCoro::Task<std::optional<QString>> request);
    static QCoro::Task<> settleDownload(QPointer<EventDetails> self, QCoro::Task<> request);

    CalendarModel *const m_model;
    const CalendarItem m_item;
    const Hooks m_hooks;

    bool m_ready = false;  // every part is built
    bool m_deleting = false;
    bool m_busy = false;
    bool m_downloading = false;
    bool m_copied = false;
    std::optional<QString> m_problem;
    std::optional<CalendarEvent> m_built;  // the event the details rows were built for

    QWidget *m_dot = nullptr;
    QLabel *m_title = nullptr;
    QToolButton *m_copy = nullptr;
    QToolButton *m_download = nullptr;
    QToolButton *m_duplicate = nullptr;
    QToolButton *m_edit = nullptr;
    QToolButton *m_delete = nullptr;
    QWidget *m_deleteConfirm = nullptr;
    QLabel *m_deleteText = nullptr;
    QPushButton *m_confirmDelete = nullptr;
    QWidget *m_details = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QPushButton *m_join = nullptr;
    QLabel *m_joinHint = nullptr;
    QWidget *m_answers = nullptr;
    QLabel *m_prompt = nullptr;
    QList<QPushButton *> m_answerButtons;
    ErrorText *m_problemText = nullptr;
};
