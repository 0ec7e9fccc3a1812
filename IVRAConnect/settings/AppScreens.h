// AppScreens: the one table from an app's key to its screen; a new screen for every call, which
// builds its own store when it is first shown.
#pragma once

#include <QString>

class QWidget;
class SessionStore;

namespace AppScreens {

// The app's screen, or nullptr for a key the table does not know (the empty key included).
QWidget *screen(const QString &key, SessionStore *session, QWidget *parent = nullptr);
// Whether `screen` gives a screen for the key.
bool has(const QString &key);

} // namespace AppScreens
