#include "shell/CalendarParts.h"

#include <QBoxLayout>
#include <QPointer>

#include "calendar/CalendarScreen.h"
#include "shell/AppModel.h"
#include "shell/MainViewParts.h"

namespace {

// Holds the calendar screen and hands it each calendar link once, also one that was waiting
// before the section appeared.
class CalendarHost : public QWidget {
public:
    CalendarHost(AppModel *model, QWidget *parent) : QWidget(parent), m_model(model)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        EventDetails::Hooks hooks;
        hooks.joinCall = [model = QPointer<AppModel>(model)](const QString &conversationId, const QString &title) {
            if (model)
                model->windows()->joinScheduledCall(conversationId, title);
        };
        m_screen = new CalendarScreen(model->session(), std::move(hooks), this);
        column->addWidget(m_screen);
        connect(model->navigation(), &AppNavigation::calendarLinkChanged, this, &CalendarHost::take);
        connect(m_screen, &CalendarScreen::contentChanged, this, &CalendarHost::take);
        take();
    }

private:
    void take()
    {
        // A link waits while there is no calendar to show it in.
        if (!m_model || !m_screen->content())
            return;
        const std::optional<AppNavigation::CalendarLink> link = m_model->navigation()->calendarLink();
        if (!link)
            return;
        m_model->navigation()->setCalendarLink(std::nullopt);
        m_screen->showLink(link->eventId, link->at);
    }

    QPointer<AppModel> m_model;
    CalendarScreen *m_screen = nullptr;
};

} // namespace

void installCalendarParts(MainViewParts &parts)
{
    parts.calendarScreen = [](AppModel *model, QWidget *parent) -> QWidget * { return new CalendarHost(model, parent); };
}
