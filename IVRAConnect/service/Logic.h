// Logic: the host of the logic script ivra-logic.js. One JavaScriptCore context, named
// "ivra-logic", runs the script once; `raw` calls its entry point IVRALogic.call(name, argsJSON),
// `binary` its entry point for bytes, IVRALogic.binary(name, bytes).
// Each host's context sits in a context group of its own, so a host may be made, used and
// released on any one thread, apart from the hosts of other threads.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <exception>
#include <optional>
#include <variant>

#include "service/JSON.h"
#include "service/JSONValue.h"

class Logic {
public:
    // A failed call: the script threw or answered something other than a text (`failed`), or it
    // defines no entry point (`missing`).
    struct Failure : std::exception {
        enum class Kind { failed, missing };
        Kind kind = Kind::missing;
        QString text;

        static Failure failed(QString text) { return {Kind::failed, std::move(text)}; }
        static Failure missing() { return {Kind::missing, {}}; }
        Failure(Kind kind, QString text) : kind(kind), text(std::move(text)) { }
        const char *what() const noexcept override { return kind == Kind::missing ? "logic: missing" : "logic: failed"; }
        friend bool operator==(const Failure &a, const Failure &b) { return a.kind == b.kind && a.text == b.text; }
    };

    // The shared host, made on first use from the bundled script. Main thread only.
    static Logic &shared();

    // Without a script text the host loads the bundled resource ":/ivra-logic.js".
    explicit Logic(const std::optional<QString> &script = std::nullopt);
    ~Logic();
    Logic(const Logic &) = delete;
    Logic &operator=(const Logic &) = delete;

    // The script text this host runs.
    const QString &script() const { return m_script; }

    // Calls one operation with its argument list; the reply's JSON text as UTF-8.
    // Throws Failure, or JSONValue::EncodeError when the arguments cannot be written.
    QByteArray raw(const QString &operation, const QList<JSONValue> &arguments);
    // As raw, with the argument list already written as the JSON text of an array (UTF-8), for
    // callers that write large arguments straight to text. Throws Failure.
    QByteArray rawText(const QString &operation, const QByteArray &argsJSON);

    // One item of a reply of `binary`: the bytes of a typed array, or a text.
    using Part = std::variant<QByteArray, QString>;

    // Calls one operation on bytes: the script gets `input` as a Uint8Array over its own bytes,
    // not copied, and must only read them. The reply is a list of typed arrays and texts, copied
    // out. Throws Failure as `raw` does, also when the reply has another shape ("no result").
    QList<Part> binary(const QString &operation, const QByteArray &input);

    // A record as a logic argument; JSON null when it cannot be converted. Never fails.
    template <typename T>
    static JSONValue arg(const T &record) noexcept
    {
        try {
            JSONValue value = JSONValue::fromJson(JSON::write(record));
            value.toJson();  // a number JSON cannot carry fails here, not in the call
            return value;
        } catch (...) {
            return {};
        }
    }

private:
    struct Engine;
    Engine *m_engine;
    QString m_script;
};
