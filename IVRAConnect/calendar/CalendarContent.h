// CalendarContent: the calendar of one signed-in user: the header with its navigation, legend, view
// switch and new-event button, the error line, the grid of the view kind and the sheet the model
// asks for. It owns the user's calendar model, loads when it first appears and whenever the
// program becomes active, and keeps the model's current time fresh.
#pragma once

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>

#include "calendar/CalendarMath.h"
#include "calendar/CalendarModel.h"
#include "calendar/EventDetails.h"

class SessionStore;
class ErrorText;
class Legend;
class ModeSegment;
class ProgressSpinner;
class QAbstractButton;
class QDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;

class CalendarContent : public QWidget {
    Q_OBJECT

public:
    // What the content is built over; tests give a fixed zone, locale, clock and tick.
    struct Environment {
        CalendarMath math;
        CalendarModel::Clock clock;  // the system time when empty
        std::chrono::milliseconds tick {30000};
    };

    CalendarContent(SessionStore *session, const QString &me, EventDetails::Hooks hooks, QWidget *parent = nullptr);
    CalendarContent(SessionStore *session, const QString &me, EventDetails::Hooks hooks, Environment environment,
                    QWidget *parent = nullptr);
    ~CalendarContent() override;

    CalendarModel *model() const { return m_model.get(); }
    // The sheet on screen, if any.
    QDialog *sheet() const { return m_sheet; }
    // The grid of the current view kind.
    QWidget *grid() const { return m_grid; }

    // Opens an event that a link names: loads it, moves the calendar to it and shows its details.
    void showLink(const QString &eventId, std::optional<QDateTime> at);

    // The days the week or day grid shows for the model's visible range.
    static QList<QDateTime> days(const CalendarModel &model);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildHeader();
    void addStepButtons(QHBoxLayout *row);
    QWidget *buildViewSwitch();
    void paintParts();
    void refreshHeader();
    void fitHeader();
    void refreshBusy();
    void refreshError();
    void refreshGrid();
    void refreshSheet();
    void closeSheet();
    void choose(CalendarViewKind kind);
    void goToday();

    std::unique_ptr<CalendarModel> m_model;
    const EventDetails::Hooks m_hooks;
    QTimer m_tick;
    bool m_appeared = false;

    QWidget *m_header = nullptr;
    QPushButton *m_previous = nullptr;
    QPushButton *m_today = nullptr;
    QPushButton *m_next = nullptr;
    QLabel *m_title = nullptr;
    ProgressSpinner *m_busy = nullptr;
    Legend *m_legend = nullptr;
    QList<std::pair<CalendarViewKind, ModeSegment *>> m_segments;
    QPushButton *m_newEvent = nullptr;
    QWidget *m_errorLine = nullptr;
    ErrorText *m_error = nullptr;
    QWidget *m_gridArea = nullptr;
    QPointer<QWidget> m_grid;
    CalendarViewKind m_gridKind = CalendarViewKind::month;
    QPointer<QDialog> m_sheet;
    QString m_sheetId;
};
