#include "service/ControlEvent.h"

ControlEvent::Modifiers ControlEvent::Modifiers::fromJson(const JsonObject &json)
{
    return {
        .shift = json.required<bool>("shift"),
        .ctrl = json.required<bool>("ctrl"),
        .alt = json.required<bool>("alt"),
        .meta = json.required<bool>("meta"),
    };
}

QJsonObject ControlEvent::Modifiers::toJson() const
{
    return JsonWriter().set("shift", shift).set("ctrl", ctrl).set("alt", alt).set("meta", meta).object();
}

ControlEvent::Move ControlEvent::Move::fromJson(const JsonObject &json)
{
    return {.x = json.required<double>("x"), .y = json.required<double>("y")};
}

QJsonObject ControlEvent::Move::toJson() const
{
    return JsonWriter().set("x", x).set("y", y).object();
}

ControlEvent::Down ControlEvent::Down::fromJson(const JsonObject &json)
{
    return {
        .button = json.required<Button>("button"),
        .x = json.required<double>("x"),
        .y = json.required<double>("y"),
    };
}

QJsonObject ControlEvent::Down::toJson() const
{
    return JsonWriter().set("button", button).set("x", x).set("y", y).object();
}

ControlEvent::Up ControlEvent::Up::fromJson(const JsonObject &json)
{
    return {
        .button = json.required<Button>("button"),
        .x = json.required<double>("x"),
        .y = json.required<double>("y"),
    };
}

QJsonObject ControlEvent::Up::toJson() const
{
    return JsonWriter().set("button", button).set("x", x).set("y", y).object();
}

ControlEvent::Scroll ControlEvent::Scroll::fromJson(const JsonObject &json)
{
    return {.dx = json.required<double>("dx"), .dy = json.required<double>("dy")};
}

QJsonObject ControlEvent::Scroll::toJson() const
{
    return JsonWriter().set("dx", dx).set("dy", dy).object();
}

ControlEvent::Key ControlEvent::Key::fromJson(const JsonObject &json)
{
    return {
        .key = json.required<QString>("key"),
        .code = json.required<QString>("code"),
        .down = json.required<bool>("down"),
        .modifiers = json.required<Modifiers>("modifiers"),
    };
}

QJsonObject ControlEvent::Key::toJson() const
{
    return JsonWriter().set("key", key).set("code", code).set("down", down).set("modifiers", modifiers).object();
}

ControlEvent ControlEvent::fromJson(const JsonObject &json)
{
    return {json.tagged<Move, Down, Up, Scroll, Key>("type", "Unknown control event")};
}

QJsonObject ControlEvent::toJson() const
{
    return JsonWriter().setTagged("type", value).object();
}

ControlDelivery ControlDelivery::fromJson(const JsonObject &json)
{
    return {
        .callId = json.required<QString>("callId"),
        .event = json.required<ControlEvent>("event"),
        .fromUserId = json.required<QString>("fromUserId"),
    };
}
