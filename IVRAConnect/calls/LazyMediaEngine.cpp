/*
 * Returns a factory that looks up the module's entry only when called, and gives a null engine
 * when the entry does not resolve.
 */
#include "calls/LazyMediaEngine.h"

#include "service/LazyModule.h"

MediaEngineFactory lazyMediaEngineFactory()
{
    return [](const MediaEngineConfig &config, MediaEngineDelegate *delegate) -> std::unique_ptr<MediaEngine> {
        const auto entry = reinterpret_cast<MediaEngineEntry>(
            LazyModule::resolve(QStringLiteral("ivra-media-engine"), "ivraCreateMediaEngine"));
        return entry ? std::unique_ptr<MediaEngine>(entry(&config, delegate)) : nullptr;
    };
}
