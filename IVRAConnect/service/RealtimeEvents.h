// RealtimeEvents: the incoming events of the realtime connection, each with the record its first
// item reads as (void: an event whose items carry nothing of use).
#pragma once

#include <QLatin1StringView>

#include "service/CallRecords.h"
#include "service/ChatEvents.h"
#include "service/ChatRecords.h"
#include "service/ControlEvent.h"
#include "service/Presence.h"

template <typename T>
struct RealtimeEvent {
    QLatin1StringView name;
};

namespace RealtimeEvents {
inline constexpr RealtimeEvent<Message> messageNew {QLatin1StringView("message:new")};
inline constexpr RealtimeEvent<Message> messageUpdated {QLatin1StringView("message:updated")};
inline constexpr RealtimeEvent<Activity> conversationActivity {QLatin1StringView("conversation:activity")};
inline constexpr RealtimeEvent<TypingEvent> typing {QLatin1StringView("typing")};
inline constexpr RealtimeEvent<ReadUpdate> readUpdated {QLatin1StringView("read:updated")};
inline constexpr RealtimeEvent<MemberRead> conversationRead {QLatin1StringView("conversation:read")};
inline constexpr RealtimeEvent<void> notificationNew {QLatin1StringView("notification:new")};
inline constexpr RealtimeEvent<StatusUpdate> statusUpdated {QLatin1StringView("status:updated")};
inline constexpr RealtimeEvent<Call> callUpdated {QLatin1StringView("call:updated")};
inline constexpr RealtimeEvent<ControlDelivery> controlInput {QLatin1StringView("control:input")};
} // namespace RealtimeEvents
