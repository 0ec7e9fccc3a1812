// AppSettings: typed reading and writing of the preferences, the zoom steps, the appearance and
// the login item.
#include "session/AppSettings.h"

#include <QSettings>
#include <algorithm>


namespace {

// QSettings' INI files give every value back as text, so "true"/"false" and decimal text are
// accepted alongside real booleans and numbers.
std::optional<bool> settingsBool(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // INI text arrives here. Only the exact lowercase words count, so "True" or "1" is treated
    // like a missing key and readBool takes its fallback.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

// None stands for a missing key, text that is not a number, or a type outside the listed ones,
// which leaves the choice of a default to the caller.
std::optional<double> settingsNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        const double number = value.toString().toDouble(&ok);
        return ok ? std::optional<double>(number) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

AppSettings::AppSettings(QSettings *defaults, QObject *parent)
    : AppSettings(defaults, LoginItem::forThisProgram(), parent)
{
}

// Sets the fields directly instead of through the setters, so no change signal is emitted while
// the object is built. `defaults` is dereferenced at once and must not be null.
AppSettings::AppSettings(QSettings *defaults, LoginItem loginItem, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_loginItem(std::move(loginItem))
{
    // Reading writes nothing back: a default stays unstored until the user changes it.
    m_startInBackground = readBool("startInBackground", false);
    m_keepRunningWhenClosed = readBool("keepRunningWhenClosed", true);
    const QVariant appearance = m_defaults->value(QStringLiteral("appearance"));
    // A missing key, a value that is not text and a name fromWire doesn't know all end as the
    // system appearance.
    m_appearance = appearance.typeId() == QMetaType::QString
        ? fromWire<Appearance>(appearance.toString()).value_or(Appearance::system)
        : Appearance::system;
    m_messageNotifications = readBool("messageNotifications", true);
    m_notificationSounds = readBool("notificationSounds", true);
    m_showBadge = readBool("showBadge", true);
    m_callNotifications = readBool("callNotifications", true);
    m_microphone = readText("microphone");
    m_speaker = readText("speaker");
    m_camera = readText("camera");
    m_textScale = readTextScale();
    m_pinOnTop = readBool("pinOnTop", false);
    // Asked of the login item itself, not of QSettings: no preference key exists for it, so the
    // two cannot disagree.
    m_openAtLogin = m_loginItem.isEnabled();
}

bool AppSettings::readBool(const char *key, bool fallback) const
{
    return settingsBool(m_defaults->value(QLatin1String(key))).value_or(fallback);
}

// A missing key gives an invalid QVariant and therefore none; a stored empty text is still a
// value.
std::optional<QString> AppSettings::readText(const char *key) const
{
    const QVariant value = m_defaults->value(QLatin1String(key));
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

double AppSettings::readTextScale() const
{
    // 0 is not a zoom step, so an absent or unreadable scale fails the search below and becomes
    // 1.0. A stored "1.3" is found and kept, while "1.2" gives 1.0.
    const double stored = settingsNumber(m_defaults->value(QStringLiteral("textScale"))).value_or(0);
    return std::find(zoomSteps.begin(), zoomSteps.end(), stored) != zoomSteps.end() ? stored : 1.0;
}

void AppSettings::writeBool(const char *key, bool value)
{
    m_defaults->setValue(QLatin1String(key), value);
}

void AppSettings::writeText(const char *key, const std::optional<QString> &value)
{
    // None is stored as the absence of the key, which readText turns back into none at the next
    // start.
    if (value)
        m_defaults->setValue(QLatin1String(key), *value);
    else
        m_defaults->remove(QLatin1String(key));
}

// Updates the field before emitting, so a slot that calls the getter sees the new value. An equal
// value emits nothing, which also ends the loop when a control bound to the setting sets it again.
template <typename T, typename Signal>
void AppSettings::assign(T &field, const T &value, Signal changed)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(this->*changed)(field);
}

// Like the other preference setters, stores first and then assigns. The write happens even when
// the value is unchanged, so choosing the default explicitly stores it, and slots find the store
// already up to date.
void AppSettings::setStartInBackground(bool value)
{
    writeBool("startInBackground", value);
    assign(m_startInBackground, value, &AppSettings::startInBackgroundChanged);
}

void AppSettings::setKeepRunningWhenClosed(bool value)
{
    writeBool("keepRunningWhenClosed", value);
    assign(m_keepRunningWhenClosed, value, &AppSettings::keepRunningWhenClosedChanged);
}

void AppSettings::setAppearance(Appearance value)
{
    // Stored as the wire name, not the enum's number, so reordering the enum leaves saved settings
    // valid.
    m_defaults->setValue(QStringLiteral("appearance"), toWire(value));
    assign(m_appearance, value, &AppSettings::appearanceChanged);
}

void AppSettings::setMessageNotifications(bool value)
{
    writeBool("messageNotifications", value);
    assign(m_messageNotifications, value, &AppSettings::messageNotificationsChanged);
}

void AppSettings::setNotificationSounds(bool value)
{
    writeBool("notificationSounds", value);
    assign(m_notificationSounds, value, &AppSettings::notificationSoundsChanged);
}

void AppSettings::setShowBadge(bool value)
{
    writeBool("showBadge", value);
    assign(m_showBadge, value, &AppSettings::showBadgeChanged);
}

void AppSettings::setCallNotifications(bool value)
{
    writeBool("callNotifications", value);
    assign(m_callNotifications, value, &AppSettings::callNotificationsChanged);
}

void AppSettings::setMicrophone(const std::optional<QString> &value)
{
    writeText("microphone", value);
    assign(m_microphone, value, &AppSettings::microphoneChanged);
}

void AppSettings::setSpeaker(const std::optional<QString> &value)
{
    writeText("speaker", value);
    assign(m_speaker, value, &AppSettings::speakerChanged);
}

void AppSettings::setCamera(const std::optional<QString> &value)
{
    writeText("camera", value);
    assign(m_camera, value, &AppSettings::cameraChanged);
}

void AppSettings::setTextScale(double value)
{
    m_defaults->setValue(QStringLiteral("textScale"), value);
    assign(m_textScale, value, &AppSettings::textScaleChanged);
}

void AppSettings::setPinOnTop(bool value)
{
    writeBool("pinOnTop", value);
    assign(m_pinOnTop, value, &AppSettings::pinOnTopChanged);
}

void AppSettings::zoom(int steps)
{
    const auto current = std::find(zoomSteps.begin(), zoomSteps.end(), m_textScale);
    if (steps == 0 || current == zoomSteps.end()) {
        setTextScale(1.0);
        return;
    }
    const qsizetype last = qsizetype(zoomSteps.size()) - 1;
    // Signed arithmetic lets the index go below zero before clamping. From 1.3 (index 3), 2 steps
    // give 5, clamped to 4, so 1.5; from 0.85 (index 0), -1 clamps back to 0.
    const qsizetype position = std::clamp<qsizetype>((current - zoomSteps.begin()) + steps, 0, last);
    setTextScale(zoomSteps[size_t(position)]);
}

void AppSettings::setOpenAtLogin(bool enabled)
{
    const std::optional<QString> failure = m_loginItem.setEnabled(enabled);
    const std::optional<QString> problem = failure
        ? std::optional<QString>(QStringLiteral("Couldn't change this: ") + *failure)
        : std::nullopt;
    // Success passes none here, which clears the message of an earlier failure. The problem is set
    // before the toggle, so a slot on openAtLoginChanged already reads the matching text.
    assign(m_loginItemProblem, problem, &AppSettings::loginItemProblemChanged);
    // After a failure the toggle shows the real state.
    assign(m_openAtLogin, m_loginItem.isEnabled(), &AppSettings::openAtLoginChanged);
}
