/*
 * Keeps the calls section matched to the model's current chat and call stores. Either store's
 * change signal leads to the same rebuild, which compares the pair and replaces the tab only when
 * one of them differs. While either store is absent the host stays in place, empty, and fills
 * again on a later signal.
 */
#include "shell/CallsTabParts.h"

#include <QPointer>
#include <QVBoxLayout>

#include "calls/CallStore.h"
#include "calls/CallsTab.h"
#include "chat/ChatStore.h"
#include "shell/AppModel.h"
#include "shell/MainViewParts.h"

namespace {

// Holds the calls tab of the current stores; a new session or organization brings a new tab.
class CallsTabHost : public QWidget {
public:
    CallsTabHost(AppModel *model, QWidget *parent) : QWidget(parent), m_model(model)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        connect(model, &AppModel::chatChanged, this, &CallsTabHost::rebuild);
        connect(model, &AppModel::callsChanged, this, &CallsTabHost::rebuild);
        rebuild();
    }

    CallsTab *tab() const { return m_tab; }

private:
    void rebuild()
    {
        CallStore *calls = m_model ? m_model->calls() : nullptr;
        ChatStore *chat = m_model ? m_model->chat() : nullptr;
        // One switch can raise both signals; the second then finds the tab already on the current
        // pair and keeps it.
        if (m_tab && m_tab->history()->calls() == calls && m_tab->history()->chat() == chat)
            return;
        // Deleting also clears the guarded pointer, so the return below leaves tab() null.
        delete m_tab;
        if (!calls || !chat)
            return;
        m_tab = new CallsTab(calls, chat, [model = m_model] {
            if (model)
                model->windows()->showCallWindow();
        }, m_model->images(), this);
        layout()->addWidget(m_tab);
    }

    QPointer<AppModel> m_model;
    QPointer<CallsTab> m_tab;
};

} // namespace

void installCallsTabParts(MainViewParts &parts)
{
    parts.callsTab = [](AppModel *model, QWidget *parent) -> QWidget * { return new CallsTabHost(model, parent); };
}
