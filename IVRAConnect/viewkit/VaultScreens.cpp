/*
 * Looks up the screen's factory function by name at run time and calls it through a pointer.
 */
#include "viewkit/VaultScreens.h"

#include "service/LazyModule.h"

QWidget *VaultScreens::make(SessionStore *session, QWidget *parent)
{
    // The cast is unchecked, so the exported function must have exactly the signature of Entry.
    const auto entry = reinterpret_cast<Entry>(LazyModule::resolve(QStringLiteral("ivra-vault"), "ivraMakeVaultScreen"));
    return entry ? entry(session, parent) : nullptr;
}
