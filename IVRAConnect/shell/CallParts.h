// CallParts: the call engine as the running program has it: the call store of each session with
// its media, tones and control host, and the call window's content.
#pragma once

class IVRAConnectApp;

void installCallParts(IVRAConnectApp &app);
