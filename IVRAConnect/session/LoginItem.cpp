// LoginItem: the XDG autostart entry of the program.
#include "session/LoginItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// The escapes of a desktop entry's string values.
QString desktopStringValue(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

QString autostartFolder()
{
    // Honours XDG_CONFIG_HOME, else ~/.config.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1String("/autostart");
}

} // namespace

LoginItem::LoginItem(QString name, QString displayName, QString command)
    : m_name(std::move(name)), m_displayName(std::move(displayName)), m_command(std::move(command))
{
}

LoginItem LoginItem::forThisProgram()
{
    // The name becomes the file name of the entry, so an empty one is replaced; otherwise the path
    // would end in "/.desktop".
    QString name = QGuiApplication::desktopFileName();
    if (name.isEmpty())
        name = QStringLiteral("ivra-connect");
    return LoginItem(name, QGuiApplication::applicationDisplayName(), QCoreApplication::applicationFilePath());
}

QString LoginItem::path() const
{
    return autostartFolder() + QLatin1Char('/') + m_name + QLatin1String(".desktop");
}

bool LoginItem::isEnabled() const
{
    // An entry that is missing or cannot be opened counts as switched off.
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // Keys count only inside the [Desktop Entry] group. Every header line sets this flag anew, so
    // a Hidden=true in a later group is ignored.
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        // Only the first "=" splits the line, and lines without one, such as blank lines, are
        // skipped. A commented "#Hidden=true" yields the key "#Hidden" and matches nothing.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("Hidden") && value == QLatin1String("true"))
            return false;
        if (key == QLatin1String("X-GNOME-Autostart-enabled") && value == QLatin1String("false"))
            return false;
    }
    return true;
}

std::optional<QString> LoginItem::setEnabled(bool enabled) const
{
    const QString file = path();
    if (!enabled) {
        // An entry that is already absent is a success; removing it would report an error instead.
        if (!QFileInfo::exists(file))
            return std::nullopt;
        QFile entry(file);
        if (!entry.remove())
            return entry.errorString();
        return std::nullopt;
    }

    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("The folder %1 could not be created.").arg(folder);
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failure on
    // the way leaves an earlier entry intact.
    QSaveFile entry(file);
    if (!entry.open(QIODevice::WriteOnly | QIODevice::Text))
        return entry.errorString();
    // The command is escaped twice, first by the Exec rules and then as a string value: a "$" in
    // the path becomes "\$" and is written as "\\$". Both values go into one arg() call, which
    // substitutes in a single pass, so a "%2" inside the display name is not taken for a
    // placeholder.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "Exec=%2\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(desktopStringValue(m_displayName), desktopStringValue(execLine(m_command)));
    entry.write(text.toUtf8());
    // The result of write() needs no check of its own, since a failed write makes commit() fail
    // too.
    if (!entry.commit())
        return entry.errorString();
    return std::nullopt;
}

QString LoginItem::execLine(const QString &program)
{
    // One of these characters anywhere puts the whole path in double quotes: /opt/my app becomes
    // "/opt/my app", while /opt/app stays bare.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#`()");
    bool quote = false;
    QString escaped;
    for (const QChar c : program) {
        quote = quote || reserved.contains(c);
        // A single "%" would start a field code in an Exec line, so it is doubled. It does not
        // call for quotes by itself: /opt/50% becomes /opt/50%%.
        if (c == QLatin1Char('%'))
            escaped += QLatin1String("%%");
        else if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\') + QString(c);
        else
            escaped += c;
    }
    return quote ? QLatin1Char('"') + escaped + QLatin1Char('"') : escaped;
}
