// RemoteInput: the shared remote-control rules; the key tables are built once, on first use.
#include "calls/RemoteInput.h"

#include <QHash>
#include <algorithm>
#include <cmath>

#include "service/Graphemes.h"

namespace {

using Button = ControlEvent::Button;

// `codes` keeps the rows in their written order, aliases included, while the hashes serve the
// lookups in either direction.
struct Tables {
    QList<std::pair<QString, quint16>> codes;
    QHash<QString, quint16> byCode;
    QHash<quint16, QString> byKeyCode;
    QHash<QString, QString> names;  // key value -> code
    QHash<QString, QString> nameOfCode;
};

// Several codes may share one key code, but each key name is paired with exactly one code; a
// second code for the same name would overwrite the first.
Tables makeTables()
{
    Tables tables;
    // X key codes (evdev + 8) of the keys' physical positions.
    static const std::pair<const char *, quint16> rows[] = {
        {"Escape", 9}, {"Digit1", 10}, {"Digit2", 11}, {"Digit3", 12}, {"Digit4", 13}, {"Digit5", 14},
        {"Digit6", 15}, {"Digit7", 16}, {"Digit8", 17}, {"Digit9", 18}, {"Digit0", 19}, {"Minus", 20},
        {"Equal", 21}, {"Backspace", 22}, {"Tab", 23}, {"KeyQ", 24}, {"KeyW", 25}, {"KeyE", 26},
        {"KeyR", 27}, {"KeyT", 28}, {"KeyY", 29}, {"KeyU", 30}, {"KeyI", 31}, {"KeyO", 32},
        {"KeyP", 33}, {"BracketLeft", 34}, {"BracketRight", 35}, {"Enter", 36}, {"ControlLeft", 37},
        {"KeyA", 38}, {"KeyS", 39}, {"KeyD", 40}, {"KeyF", 41}, {"KeyG", 42}, {"KeyH", 43},
        {"KeyJ", 44}, {"KeyK", 45}, {"KeyL", 46}, {"Semicolon", 47}, {"Quote", 48}, {"Backquote", 49},
        {"ShiftLeft", 50}, {"Backslash", 51}, {"KeyZ", 52}, {"KeyX", 53}, {"KeyC", 54}, {"KeyV", 55},
        {"KeyB", 56}, {"KeyN", 57}, {"KeyM", 58}, {"Comma", 59}, {"Period", 60}, {"Slash", 61},
        {"ShiftRight", 62}, {"NumpadMultiply", 63}, {"AltLeft", 64}, {"Space", 65}, {"CapsLock", 66},
        {"F1", 67}, {"F2", 68}, {"F3", 69}, {"F4", 70}, {"F5", 71}, {"F6", 72}, {"F7", 73},
        {"F8", 74}, {"F9", 75}, {"F10", 76}, {"NumLock", 77}, {"Numpad7", 79}, {"Numpad8", 80},
        {"Numpad9", 81}, {"NumpadSubtract", 82}, {"Numpad4", 83}, {"Numpad5", 84}, {"Numpad6", 85},
        {"NumpadAdd", 86}, {"Numpad1", 87}, {"Numpad2", 88}, {"Numpad3", 89}, {"Numpad0", 90},
        {"NumpadDecimal", 91}, {"IntlBackslash", 94}, {"F11", 95}, {"F12", 96}, {"NumpadEnter", 104},
        {"ControlRight", 105}, {"NumpadDivide", 106}, {"AltRight", 108}, {"Home", 110},
        {"ArrowUp", 111}, {"PageUp", 112}, {"ArrowLeft", 113}, {"ArrowRight", 114}, {"End", 115},
        {"ArrowDown", 116}, {"PageDown", 117}, {"Insert", 118}, {"Delete", 119},
        {"NumpadEqual", 125}, {"MetaLeft", 133}, {"MetaRight", 134}, {"OSLeft", 133},
        {"OSRight", 134}, {"F13", 191}, {"F14", 192}, {"F15", 193}, {"F16", 194}, {"F17", 195},
        {"F18", 196}, {"F19", 197},
    };
    for (const auto &[code, keyCode] : rows) {
        const QString text = QString::fromLatin1(code);
        tables.codes.append({text, keyCode});
        tables.byCode.insert(text, keyCode);
        // The first row wins, so the order of rows matters: 133 gives "MetaLeft", not its later
        // alias "OSLeft", while both names still lead to 133.
        if (!tables.byKeyCode.contains(keyCode))
            tables.byKeyCode.insert(keyCode, text);
    }
    static const std::pair<const char *, const char *> names[] = {
        {"Enter", "Enter"}, {"Tab", "Tab"}, {" ", "Space"}, {"Backspace", "Backspace"},
        {"Escape", "Escape"}, {"Delete", "Delete"}, {"Home", "Home"}, {"End", "End"},
        {"PageUp", "PageUp"}, {"PageDown", "PageDown"}, {"ArrowLeft", "ArrowLeft"},
        {"ArrowRight", "ArrowRight"}, {"ArrowUp", "ArrowUp"}, {"ArrowDown", "ArrowDown"},
        {"Shift", "ShiftLeft"}, {"Control", "ControlLeft"}, {"Alt", "AltLeft"}, {"Meta", "MetaLeft"},
        {"CapsLock", "CapsLock"},
    };
    for (const auto &[key, code] : names) {
        tables.names.insert(QString::fromLatin1(key), QString::fromLatin1(code));
        tables.nameOfCode.insert(QString::fromLatin1(code), QString::fromLatin1(key));
    }
    return tables;
}

const Tables &tables()
{
    static const Tables built = makeTables();  // thread-safe one-time initialisation
    return built;
}

bool isFraction(double value)
{
    // Both ends count as valid. NaN and infinities are refused, so they can't reach the pointer
    // arithmetic.
    return std::isfinite(value) && value >= 0 && value <= 1;
}

bool isScrollDelta(double value)
{
    return std::isfinite(value) && std::abs(value) <= 500;
}

QString wireText(Button button)
{
    switch (button) {
    case Button::left:
        return QStringLiteral("left");
    case Button::right:
        return QStringLiteral("right");
    case Button::middle:
        return QStringLiteral("middle");
    }
    // Only a value outside the enumerators gets here and yields an empty text.
    return {};
}

} // namespace

const QList<std::pair<QString, quint16>> &KeyMap::codes()
{
    return tables().codes;
}

// Tries the physical code first, since it names the key regardless of layout, and falls back to
// the key's value when the code is unknown. Named keys come before single characters: " " leads to
// "Space" and 65, "F5" to 71, "A" to "KeyA" and 38. Punctuation has no fallback, because its place
// depends on the layout.
std::optional<quint16> KeyMap::keyCode(const QString &code, const QString &key)
{
    const Tables &t = tables();
    if (const auto found = t.byCode.constFind(code); found != t.byCode.cend())
        return *found;
    // A side can't be told from the value alone, so "Shift" or "Control" means the left key.
    if (const auto named = t.names.constFind(key); named != t.names.cend())
        return t.byCode.value(*named);
    // Covers F1 to F12 only; F13 and above are found through their code.
    static const QSet<QString> functionKeys = [] {
        QSet<QString> keys;
        for (int number = 1; number <= 12; ++number)
            keys.insert(QStringLiteral("F%1").arg(number));
        return keys;
    }();
    if (functionKeys.contains(key))
        return t.byCode.value(key);
    // Longer values that weren't named above, such as a word, or an empty one, have no key.
    // Counting graphemes keeps a letter with a combining mark as one character.
    if (Graphemes::count(key) != 1)
        return std::nullopt;
    // The first character of the lower-case form; an ASCII one is a single code unit.
    const QString first = Graphemes::prefix(key.toLower(), 1);
    // Refuses what isn't plain ASCII: "é" is one unit but lies above 0x80, so it gives no key code
    // instead of a wrong letter.
    if (first.size() != 1 || first.front().unicode() >= 0x80)
        return std::nullopt;
    QString built;
    if (first.front().isLetter())
        built = QStringLiteral("Key") + first.toUpper();
    else if (first.front().isDigit())
        built = QStringLiteral("Digit") + first;
    else
        return std::nullopt;
    if (const auto found = t.byCode.constFind(built); found != t.byCode.cend())
        return *found;
    return std::nullopt;
}

std::optional<QString> KeyMap::code(quint16 keyCode)
{
    const Tables &t = tables();
    if (const auto found = t.byKeyCode.constFind(keyCode); found != t.byKeyCode.cend())
        return *found;
    return std::nullopt;
}

// The reverse of the lookup by key value, for keys that have a name: 65 gives " ", 71 gives "F5"
// and 105 gives "Control". Keys that type a character, such as 38, give nothing, since what they
// type depends on the layout.
std::optional<QString> KeyMap::name(quint16 keyCode)
{
    const std::optional<QString> found = code(keyCode);
    if (!found)
        return std::nullopt;
    const QString &c = *found;
    const Tables &t = tables();
    if (const auto named = t.nameOfCode.constFind(c); named != t.nameOfCode.cend())
        return *named;
    // Accepts an F followed by digits alone, so F13 to F19 are covered too, and the code itself is
    // the name.
    if (c.size() > 1 && c.startsWith(QLatin1Char('F'))
        && std::all_of(c.begin() + 1, c.end(), [](QChar ch) { return ch.isDigit(); }))
        return c;
    // The right-hand keys aren't in the name table, which holds one code per name, so they are
    // mapped to the shared name here.
    if (c == QLatin1StringView("ShiftRight"))
        return QStringLiteral("Shift");
    if (c == QLatin1StringView("ControlRight"))
        return QStringLiteral("Control");
    if (c == QLatin1StringView("AltRight"))
        return QStringLiteral("Alt");
    if (c == QLatin1StringView("MetaRight") || c == QLatin1StringView("OSRight") || c == QLatin1StringView("OSLeft"))
        return QStringLiteral("Meta");
    if (c == QLatin1StringView("NumpadEnter"))
        return QStringLiteral("Enter");
    return std::nullopt;
}

// Checks an event's values before they are used. Coordinates are fractions from 0 to 1, scroll
// deltas stay within 500 either way, and a key needs a value of 1 to 32 characters while its code
// may be empty.
bool ControlRules::isValid(const ControlEvent &event)
{
    if (const auto *move = std::get_if<ControlEvent::Move>(&event.value))
        return isFraction(move->x) && isFraction(move->y);
    if (const auto *down = std::get_if<ControlEvent::Down>(&event.value))
        return isFraction(down->x) && isFraction(down->y);
    if (const auto *up = std::get_if<ControlEvent::Up>(&event.value))
        return isFraction(up->x) && isFraction(up->y);
    if (const auto *scroll = std::get_if<ControlEvent::Scroll>(&event.value))
        return isScrollDelta(scroll->dx) && isScrollDelta(scroll->dy);
    // Whatever wasn't matched above must be a key; `std::get` throws for any other alternative, so
    // a new kind of event needs its own branch before this line.
    const auto &key = std::get<ControlEvent::Key>(event.value);
    // Characters as the user sees them, not code units.
    const qsizetype keyLength = Graphemes::count(key.key);
    return keyLength >= 1 && keyLength <= 32 && Graphemes::count(key.code) <= 32;
}

// Turns fractions of a display into a pixel inside `bounds`. With x starting at 100 and a width of
// 200, 0.5 gives 200, and 1.0 gives 300, which is pulled back to 299, the last pixel. A start
// below zero works the same way.
QPoint DisplayMapping::point(double x, double y, const QRect &bounds)
{
    const auto place = [](double fraction, int start, int length) {
        // An empty length is treated as one pixel, which keeps the upper limit from falling below
        // the lower one, as `std::clamp` requires.
        const double last = start + std::max(length, 1) - 1;
        double value = start + std::floor((std::isfinite(fraction) ? fraction : 0) * length);
        return int(std::clamp(value, double(start), last));
    };
    return {place(x, bounds.x(), bounds.width()), place(y, bounds.y(), bounds.height())};
}

// Finds where a point of the view lies in a picture that is fitted and centred in it. A 1600 by
// 900 picture in an 800 by 600 view is scaled by 0.5 to 800 by 450, with 75 above and below; the
// point (400, 300) becomes (0.5, 0.5), and one in the upper margin gets y 0.
QPointF DisplayMapping::normalized(QPointF point, QSizeF view, QSizeF picture)
{
    // Until the picture's size is known, the whole view counts as the picture.
    if (!(picture.width() > 0 && picture.height() > 0))
        picture = view;
    const double scale = std::min(view.width() / picture.width(), view.height() / picture.height());
    const QSizeF shown = picture * scale;
    const double marginX = (view.width() - shown.width()) / 2;
    const double marginY = (view.height() - shown.height()) / 2;
    const auto fraction = [](double value) {
        // A view without size leads to zero divided by zero, and `std::clamp` would pass the NaN
        // on.
        return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
    };
    return {fraction((point.x() - marginX) / shown.width()), fraction((point.y() - marginY) / shown.height())};
}

// Returns 1 for a single click, 2 for a double click and so on. Another button, too long a pause
// or too great a distance starts again at 1.
qint64 ClickCounter::down(ControlEvent::Button button, QPointF at, double time)
{
    qint64 count = 1;
    if (last && last->button == button && time - last->time <= interval
        && std::hypot(at.x() - last->point.x(), at.y() - last->point.y()) <= distance)
        count = last->count + 1;
    // Each press is compared with the one just before it, not with the first of the series, so the
    // allowed time and distance begin anew every time.
    last = Down {button, at, time, count};
    return count;
}

// Hands over everything still held and forgets it, so the caller can send the releases; a second
// call returns nothing.
HeldInput::Released HeldInput::releaseAll()
{
    Released released;
    released.buttons = QList<Button>(buttons.begin(), buttons.end());
    // Sorted by text, left, middle, right, so the result doesn't depend on how the container
    // orders its buttons.
    std::sort(released.buttons.begin(), released.buttons.end(),
              [](Button a, Button b) { return wireText(a) < wireText(b); });
    released.keys = keys.values();
    buttons.clear();
    keys.clear();
    return released;
}

// True means send this point now. Otherwise it replaces any waiting one, so only the newest
// survives. With an interval of 10, moves at 0, 4 and 8 send the first and keep the third, which
// `flush` hands out from 10 on.
bool MovePacer::move(QPointF point, double time)
{
    if (!lastSent || time - *lastSent >= interval) {
        lastSent = time;
        // An older waiting point must not be sent after this newer one.
        pending.reset();
        return true;
    }
    pending = point;
    return false;
}

// Has to be called after the moves stop, or the final position would stay unsent. A point handed
// out counts as sent, so the next move waits a full interval again.
std::optional<QPointF> MovePacer::flush(double now)
{
    if (!pending || !lastSent || now - *lastSent < interval)
        return std::nullopt;
    const QPointF point = *pending;
    lastSent = now;
    pending.reset();
    return point;
}

// Gathers fine scroll deltas into whole wheel clicks, signed by direction, and keeps the
// remainder. With a notch of 100, a delta of 250 gives 2 clicks and holds 50; a further 60 gives 1
// and holds 10.
int WheelAccumulator::add(double delta)
{
    if (!std::isfinite(delta) || delta == 0 || notch <= 0)
        return 0;
    // A change of direction drops the remainder, so scrolling back responds at once instead of
    // first working off the old rest.
    if (held != 0 && (delta > 0) != (held > 0)) {
        held = 0;
        clicked = false;
    }
    held += delta;
    // Truncation rounds towards zero in both directions, so the remainder keeps the sign of the
    // movement.
    const double whole = std::trunc(held / notch);
    held -= whole * notch;
    const int clicks = int(whole);
    clicked = clicked || clicks != 0;
    return clicks;
}

// Ends a gesture by settling the remainder. If no click came out of it, any rest gives one, so a
// small scroll isn't lost; otherwise it takes at least half a notch. With a notch of 100, a lone
// 30 gives 1, but 230 gives 2 clicks and then nothing for its last 30.
int WheelAccumulator::flush()
{
    int click = 0;
    if (held != 0 && (!clicked || std::abs(held) >= notch / 2))
        click = held > 0 ? 1 : -1;
    held = 0;
    clicked = false;
    return click;
}
