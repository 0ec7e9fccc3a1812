// EventDetails: the sheet of one occurrence: when, where, how it repeats, who comes and how they
// answered; from it the user joins, answers, copies, exports, duplicates, edits or deletes.
#pragma once

#include <QDialog>
#include <functional>

#include "service/CalendarRecords.h"

class CalendarModel;

class EventDetails : public QDialog {
    Q_OBJECT

public:
    struct Hooks {
        // Joins the call of an event's conversation.
        std::function<void(const QString &conversationId, const QString &title)> joinCall;
    };

    EventDetails(CalendarModel *model, CalendarItem item, Hooks hooks, QWidget *parent = nullptr);

private:
    CalendarModel *const m_model;
    const CalendarItem m_item;
    const Hooks m_hooks;
};
