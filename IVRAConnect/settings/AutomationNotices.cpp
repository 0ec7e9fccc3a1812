// AutomationNotices: the channel and its posting.
#include "settings/AutomationNotices.h"

AutomationNotices *AutomationNotices::instance()
{
    // Made once and held by pointer, so no destructor runs at program exit.
    static AutomationNotices *notices = new AutomationNotices();
    return notices;
}

void AutomationNotices::post(const QString &name, const QVariant &object)
{
    Q_EMIT posted(name, object);
}
