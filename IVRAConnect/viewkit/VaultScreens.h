// VaultScreens: the vault app's screen, from the shared module ivra-vault, opened the first time
// the vault is shown so that the cryptography library behind it loads only then.
#pragma once

class QWidget;
class SessionStore;

namespace VaultScreens {
// The module's entry.
using Entry = QWidget *(*)(SessionStore *session, QWidget *parent);
// The vault's screen for the session's user; null when the module is missing.
QWidget *make(SessionStore *session, QWidget *parent);
} // namespace VaultScreens
