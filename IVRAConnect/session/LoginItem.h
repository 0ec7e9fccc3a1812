// LoginItem: starting the program at login, as an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/<name>.desktop, ~/.config/autostart by default).
#pragma once

#include <QString>
#include <optional>

class LoginItem {
public:
    // `name` is the file name without ".desktop"; `command` the program to start.
    LoginItem(QString name, QString displayName, QString command);

    // The entry of the running program, named after its desktop file name.
    static LoginItem forThisProgram();

    QString path() const;
    // An entry that exists and is not switched off ("Hidden=true",
    // "X-GNOME-Autostart-enabled=false") starts the program.
    bool isEnabled() const;
    // Writes or removes the entry; the error's description when that failed.
    std::optional<QString> setEnabled(bool enabled) const;

    // The Exec line of a program path, quoted the way desktop entries want it.
    static QString execLine(const QString &program);

private:
    QString m_name;
    QString m_displayName;
    QString m_command;
};
