// Navigation: section names.
#include "shell/Navigation.h"

std::optional<Section> sectionFromRaw(const QString &raw)
{
    return fromWire<Section>(raw);
}

QString rawValue(Section section)
{
    return toWire(section);
}

QString sectionTitle(Section section)
{
    switch (section) {
    case Section::chat: return QStringLiteral("Chat");
    case Section::calendar: return QStringLiteral("Calendar");
    case Section::calls: return QStringLiteral("Calls");
    case Section::apps: return QStringLiteral("Apps");
    }
    return {};
}
