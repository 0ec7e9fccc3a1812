// Navigation: the sections of the main window and the place it shows.
#pragma once

#include <QHashFunctions>
#include <QString>
#include <array>
#include <optional>

#include "service/JSON.h"

// The main window's sections, in the order of the rail and the section menu commands.
enum class Section { chat, calendar, calls, apps };

template <>
struct WireNames<Section> {
    static constexpr std::array names {std::pair {Section::chat, "chat"}, std::pair {Section::calendar, "calendar"},
                                       std::pair {Section::calls, "calls"}, std::pair {Section::apps, "apps"}};
};

inline constexpr std::array allSections {Section::chat, Section::calendar, Section::calls, Section::apps};

// "chat" -> Section::chat; none for any other text.
std::optional<Section> sectionFromRaw(const QString &raw);
QString rawValue(Section section);
// The section's name as the rail shows it: "Chat", "Calendar", "Calls", "Apps".
QString sectionTitle(Section section);

inline size_t qHash(Section section, size_t seed = 0) { return qHash(rawValue(section), seed); }

// Where the main window is: a section and, in the chat section, the open conversation.
struct Place {
    Section section = Section::chat;
    std::optional<QString> conversationId;

    friend bool operator==(const Place &, const Place &) = default;
};
