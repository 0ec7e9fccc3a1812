/*
 * Converts control events to and from JSON, matching "type" with each case's tag.
 */
#include "service/ControlEvent.h"

ControlEvent ControlEvent::fromJson(const JsonObject &json)
{
    return {json.tagged<Move, Down, Up, Scroll, Key>("type", "Unknown control event")};
}

QJsonObject ControlEvent::toJson() const
{
    return JsonWriter().setTagged("type", value).object();
}
