// Remote-control input: one pointer or key event that the controlling side of a call sends to the
// sharing side, and the delivery that tells the sharing side who sent it.
#pragma once

#include <QJsonObject>
#include <QString>
#include <concepts>
#include <variant>

#include "service/JSON.h"

// A tagged object whose "type" names the case. Coordinates are fractions of the shared picture:
// 0 at its left and top edges, 1 at its right and bottom edges.
struct ControlEvent {
    enum class Button { left, right, middle };

    // The modifier keys held during a key event; all four are always written.
    struct Modifiers {
        bool shift = false;
        bool ctrl = false;
        bool alt = false;
        bool meta = false;

        static constexpr auto fields = JSON::fields(
            JSON::required("shift", &Modifiers::shift),
            JSON::required("ctrl", &Modifiers::ctrl),
            JSON::required("alt", &Modifiers::alt),
            JSON::required("meta", &Modifiers::meta));
        friend bool operator==(const Modifiers &, const Modifiers &) = default;
    };

    // The pointer moved to (x, y).
    struct Move {
        static constexpr const char *tag = "move";
        double x = 0;
        double y = 0;

        static constexpr auto fields = JSON::fields(JSON::required("x", &Move::x), JSON::required("y", &Move::y));
        friend bool operator==(const Move &, const Move &) = default;
    };

    // A button was pressed at (x, y).
    struct Down {
        static constexpr const char *tag = "down";
        Button button = Button::left;
        double x = 0;
        double y = 0;

        static constexpr auto fields = JSON::fields(
            JSON::required("button", &Down::button),
            JSON::required("x", &Down::x),
            JSON::required("y", &Down::y));
        friend bool operator==(const Down &, const Down &) = default;
    };

    // A button was released at (x, y).
    struct Up {
        static constexpr const char *tag = "up";
        Button button = Button::left;
        double x = 0;
        double y = 0;

        static constexpr auto fields = JSON::fields(
            JSON::required("button", &Up::button),
            JSON::required("x", &Up::x),
            JSON::required("y", &Up::y));
        friend bool operator==(const Up &, const Up &) = default;
    };

    struct Scroll {
        static constexpr const char *tag = "scroll";
        double dx = 0;
        double dy = 0;

        static constexpr auto fields = JSON::fields(JSON::required("dx", &Scroll::dx), JSON::required("dy", &Scroll::dy));
        friend bool operator==(const Scroll &, const Scroll &) = default;
    };

    // A key was pressed (down) or released; key and code use the web platform's key names
    // ("Enter", "ShiftRight").
    struct Key {
        static constexpr const char *tag = "key";
        QString key;
        QString code;
        bool down = false;
        Modifiers modifiers;

        static constexpr auto fields = JSON::fields(
            JSON::required("key", &Key::key),
            JSON::required("code", &Key::code),
            JSON::required("down", &Key::down),
            JSON::required("modifiers", &Key::modifiers));
        friend bool operator==(const Key &, const Key &) = default;
    };

    using Case = std::variant<Move, Down, Up, Scroll, Key>;
    Case value;

    ControlEvent() : value(Move {}) { }
    // Any case converts: ControlEvent event = ControlEvent::Move {0.5, 0.5};
    template <typename C>
        requires std::constructible_from<Case, C>
    ControlEvent(C event) : value(std::move(event))
    {
    }

    // Hand-written: the cases are told apart by "type".
    static ControlEvent fromJson(const JsonObject &json);
    QJsonObject toJson() const;
    friend bool operator==(const ControlEvent &, const ControlEvent &) = default;
};

template <>
struct WireNames<ControlEvent::Button> {
    static constexpr std::array names {std::pair {ControlEvent::Button::left, "left"},
                                       std::pair {ControlEvent::Button::right, "right"},
                                       std::pair {ControlEvent::Button::middle, "middle"}};
};

// The payload of the incoming "control:input" event.
struct ControlDelivery {
    QString callId;
    ControlEvent event;
    QString fromUserId;

    static constexpr auto fields = JSON::fields(
        JSON::required("callId", &ControlDelivery::callId),
        JSON::required("event", &ControlDelivery::event),
        JSON::required("fromUserId", &ControlDelivery::fromUserId));
};
