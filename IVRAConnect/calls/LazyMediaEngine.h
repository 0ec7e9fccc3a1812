// LazyMediaEngine: the call engine (GStreamer's WebRTC stack) as the shared module
// ivra-media-engine, opened when the first call makes its engine.
#pragma once

#include "calls/MediaEngine.h"

// The module's entry: makes an engine that the caller owns.
using MediaEngineEntry = MediaEngine *(*)(const MediaEngineConfig *config, MediaEngineDelegate *delegate);

// Makes engines of the module; without the module it makes none.
MediaEngineFactory lazyMediaEngineFactory();
