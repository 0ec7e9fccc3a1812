// VaultClipboard: a secret copied to the clipboard for a limited time. The copy is marked as a
// secret for clipboard histories, and is cleared later unless something else was put on the
// clipboard meanwhile. The clearing does not depend on whoever asked for the copy.
#pragma once

#include <QString>
#include <chrono>

class Timers;

namespace VaultClipboard {

// The format that tells clipboard histories not to keep the copy.
inline constexpr char secretFormat[] = "x-kde-passwordManagerHint";

// Puts `text` on the clipboard and clears it `clearAfter` later if the clipboard still holds this
// copy. `timers`: where the delay runs; none: a timer of the application's clipboard.
void put(const QString &text, std::chrono::milliseconds clearAfter, Timers *timers = nullptr);

// The clipboard holds a copy made by put() of this text.
bool holds(const QString &text);

} // namespace VaultClipboard
