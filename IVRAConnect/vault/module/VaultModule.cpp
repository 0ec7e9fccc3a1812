// The entry of the module ivra-vault (see viewkit/VaultScreens.h).
#include "vault/VaultScreen.h"
#include "viewkit/VaultScreens.h"

extern "C" Q_DECL_EXPORT QWidget *ivraMakeVaultScreen(SessionStore *session, QWidget *parent)
{
    return new VaultScreen(session, parent);
}

// Checked against the type the program calls through.
[[maybe_unused]] static constexpr VaultScreens::Entry vaultEntry = &ivraMakeVaultScreen;
