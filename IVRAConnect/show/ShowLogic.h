// ShowLogic: the presentation app's face of its operations in the logic script: fitting an
// element's box, the slide a layout starts with, copying a slide, a theme's colours and the
// contrast of two colours. Each call has a fallback, so that no caller sees the script fail;
// new slides and elements always get ids from the caller's id maker, never the script's.
// Main thread only, like the script host.
#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <optional>

#include "show/ShowRecords.h"

class Logic;

class ShowLogic {
public:
    using IdMaker = std::function<QString()>;

    explicit ShowLogic(Logic &logic) : m_logic(logic) { }
    ShowLogic(const ShowLogic &) = delete;
    ShowLogic &operator=(const ShowLogic &) = delete;

    // Over the program's one script host, with the one colour cache every view shares.
    static ShowLogic &shared();

    // The element with its box fitted to the slide, keeping "size" (after a move) or "position"
    // (after a resize); the element as given when the script fails. The id is always kept.
    ShowElement fit(const ShowElement &element, const QString &keep);
    // A new slide of the layout: every element, in order, then the slide get an id from `newId`.
    std::optional<ShowSlide> layoutSlide(const QString &layout, const IdMaker &newId);
    // A copy of the slide: the slide, then every element in order, get an id from `newId`.
    std::optional<ShowSlide> copySlide(const ShowSlide &slide, const IdMaker &newId);
    // The theme's colours, asked once per theme (id and brand colour) and then kept, fallback
    // colours included.
    ShowColors colors(const ShowTheme &theme);
    // The contrast ratio of two colours, 1 to 21; none when the script cannot tell. Callers
    // decide what an unknown contrast means for them rather than reading it as unreadable.
    std::optional<double> contrast(const QString &a, const QString &b);

    // What `colors` gives when the script fails: the brand colour, if any, as accent.
    static ShowColors fallbackColors(const ShowTheme &theme);

private:
    Logic &m_logic;
    QHash<ShowTheme, ShowColors> m_colorCache;
};
