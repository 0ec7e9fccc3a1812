// The entry of the module ivra-media-engine (see calls/LazyMediaEngine.h).
#include "calls/LazyMediaEngine.h"
#include "calls/gst/GstMediaEngine.h"

extern "C" Q_DECL_EXPORT MediaEngine *ivraCreateMediaEngine(const MediaEngineConfig *config,
                                                            MediaEngineDelegate *delegate)
{
    return new GstMediaEngine(*config, delegate);
}

// Checked against the type the program calls through.
[[maybe_unused]] static constexpr MediaEngineEntry gstEntry = &ivraCreateMediaEngine;
