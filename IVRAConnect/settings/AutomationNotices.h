// AutomationNotices: named notices posted inside the program to drive it from outside (a test
// harness, a script linked in); each carries one object. The apps page listens for the one that
// opens an app.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class AutomationNotices : public QObject {
    Q_OBJECT

public:
    // The program's one channel, made on first use.
    static AutomationNotices *instance();

    void post(const QString &name, const QVariant &object = QVariant());

Q_SIGNALS:
    void posted(const QString &name, const QVariant &object);

private:
    using QObject::QObject;
};
