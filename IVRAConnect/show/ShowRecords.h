// The presentation records: a whole presentation, its list entry, a slide with its elements and
// their text, the theme and its resolved colours, the sharing, and the reply of a save. All but
// ShowElement read strictly through their field tables; ShowElement reads its kind's fields
// leniently, each missing or null one taking its default.
#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "service/JSON.h"

// A colleague: the owner of a presentation, or one offered for sharing.
struct ShowPerson {
    QString id;
    QString name;

    static constexpr auto fields = JSON::fields(
        JSON::required("id", &ShowPerson::id),
        JSON::required("name", &ShowPerson::name));
    friend bool operator==(const ShowPerson &, const ShowPerson &) = default;
};

// One entry of a presentation's sharing; `access` is "edit" or "view".
struct ShowShare {
    QString id;
    QString name;
    QString access;

    static constexpr auto fields = JSON::fields(
        JSON::required("id", &ShowShare::id),
        JSON::required("name", &ShowShare::name),
        JSON::required("access", &ShowShare::access));
    friend bool operator==(const ShowShare &, const ShowShare &) = default;
};

// The theme id and an optional brand colour ("#0369a1") that replaces the theme's accent.
// Usable as a hash key (the colours are cached by theme).
struct ShowTheme {
    QString id;
    std::optional<QString> brandColor;

    static constexpr auto fields = JSON::fields(
        JSON::required("id", &ShowTheme::id),
        JSON::optional("brandColor", &ShowTheme::brandColor));
    friend bool operator==(const ShowTheme &, const ShowTheme &) = default;
    // No brand colour hashes apart from an empty one, as the two compare apart.
    friend size_t qHash(const ShowTheme &theme, size_t seed = 0)
    {
        return qHashMulti(seed, theme.id, theme.brandColor.has_value(), theme.brandColor.value_or(QString()));
    }
};

// A theme's colours as hex texts, as the logic script resolves them.
struct ShowColors {
    QString name;
    QString background;
    QString surface;
    QString text;
    QString muted;
    QString accent;
    QString secondary;
    QString headingFont;

    // The colour of a role name; none for "none" and for every name that is not a colour role.
    std::optional<QString> operator[](QStringView role) const;

    static constexpr auto fields = JSON::fields(
        JSON::required("name", &ShowColors::name),
        JSON::required("background", &ShowColors::background),
        JSON::required("surface", &ShowColors::surface),
        JSON::required("text", &ShowColors::text),
        JSON::required("muted", &ShowColors::muted),
        JSON::required("accent", &ShowColors::accent),
        JSON::required("secondary", &ShowColors::secondary),
        JSON::required("headingFont", &ShowColors::headingFont));
    friend bool operator==(const ShowColors &, const ShowColors &) = default;
};

// A piece of text with one set of marks ("bold", "italic", "underline", "strike").
struct ShowRun {
    QString text;
    QStringList marks;

    static constexpr auto fields = JSON::fields(
        JSON::required("text", &ShowRun::text),
        JSON::required("marks", &ShowRun::marks));
    friend bool operator==(const ShowRun &, const ShowRun &) = default;
};

// One paragraph of a text box; no runs is an empty paragraph.
struct ShowParagraph {
    QList<ShowRun> runs;
    bool bullet = false;

    static constexpr auto fields = JSON::fields(
        JSON::required("runs", &ShowParagraph::runs),
        JSON::required("bullet", &ShowParagraph::bullet));
    friend bool operator==(const ShowParagraph &, const ShowParagraph &) = default;
};

// The initial text and table of an element: one empty paragraph, one empty cell. Shared copies, so
// that making an element allocates nothing for them.
const QList<ShowParagraph> &showOneEmptyParagraph();
const QList<QStringList> &showOneEmptyCell();

// One element of a slide: a text box, an image spot, a shape or a table, as `type` says. Geometry
// is in whole units of the 1600 by 900 slide. The members' initial values are the defaults that a
// missing or null key reads as (`fontSize` is 28 instead for a table).
struct ShowElement {
    QString id;
    qint64 x = 0;
    qint64 y = 0;
    qint64 w = 0;
    qint64 h = 0;
    QString type;
    // text
    QList<ShowParagraph> paragraphs = showOneEmptyParagraph();
    qint64 fontSize = 36;  // text and table
    QString color = QStringLiteral("text");
    QString align = QStringLiteral("left");
    QString valign = QStringLiteral("top");
    QString font = QStringLiteral("body");
    QString placeholder;
    // image
    std::optional<QString> imageId;
    QString alt;
    QString fit = QStringLiteral("contain");
    // shape
    QString shape = QStringLiteral("rect");
    QString fill = QStringLiteral("accent");
    QString stroke = QStringLiteral("none");
    qint64 strokeWidth = 0;
    bool flip = false;
    // table
    QList<QStringList> rows = showOneEmptyCell();
    bool header = true;

    // Required: id, type, x, y, w, h. Every other key may be missing or null; a present value of
    // another JSON type fails. No value is checked against its vocabulary.
    static ShowElement fromJson(const JsonObject &json);
    friend bool operator==(const ShowElement &, const ShowElement &) = default;
};

struct ShowSlide {
    QString id;
    QString layout;
    QString background;  // a colour role
    QList<ShowElement> elements;  // in stacking order, the last drawn on top
    QString notes;

    static constexpr auto fields = JSON::fields(
        JSON::required("id", &ShowSlide::id),
        JSON::required("layout", &ShowSlide::layout),
        JSON::required("background", &ShowSlide::background),
        JSON::required("elements", &ShowSlide::elements),
        JSON::required("notes", &ShowSlide::notes));
    friend bool operator==(const ShowSlide &, const ShowSlide &) = default;
};

// A whole presentation as the server returns it. `access` is the signed-in user's: "owner",
// "edit" or "view"; `revision` goes back with the next save.
struct ShowPresentation {
    QString id;
    QString title;
    ShowPerson owner;
    QString access;
    ShowTheme theme;
    QList<ShowSlide> slides;
    qint64 revision = 0;
    QList<ShowShare> sharedWith;
    std::optional<QString> linkToken;
    std::optional<QString> publicPath;
    QDateTime updatedAt;
    std::optional<QString> updatedBy;

    static constexpr auto fields = JSON::fields(
        JSON::required("id", &ShowPresentation::id),
        JSON::required("title", &ShowPresentation::title),
        JSON::required("owner", &ShowPresentation::owner),
        JSON::required("access", &ShowPresentation::access),
        JSON::required("theme", &ShowPresentation::theme),
        JSON::required("slides", &ShowPresentation::slides),
        JSON::required("revision", &ShowPresentation::revision),
        JSON::required("sharedWith", &ShowPresentation::sharedWith),
        JSON::optional("linkToken", &ShowPresentation::linkToken),
        JSON::optional("publicPath", &ShowPresentation::publicPath),
        JSON::required("updatedAt", &ShowPresentation::updatedAt),
        JSON::optional("updatedBy", &ShowPresentation::updatedBy));
    friend bool operator==(const ShowPresentation &, const ShowPresentation &) = default;
};

// One entry of the presentations list; `cover` is the slide drawn on its card.
struct ShowSummary {
    QString id;
    QString title;
    ShowPerson owner;
    QString access;
    ShowTheme theme;
    std::optional<ShowSlide> cover;
    qint64 slideCount = 0;
    QDateTime updatedAt;

    static constexpr auto fields = JSON::fields(
        JSON::required("id", &ShowSummary::id),
        JSON::required("title", &ShowSummary::title),
        JSON::required("owner", &ShowSummary::owner),
        JSON::required("access", &ShowSummary::access),
        JSON::required("theme", &ShowSummary::theme),
        JSON::optional("cover", &ShowSummary::cover),
        JSON::required("slideCount", &ShowSummary::slideCount),
        JSON::required("updatedAt", &ShowSummary::updatedAt));
    friend bool operator==(const ShowSummary &, const ShowSummary &) = default;
};

// The reply of a save: the new revision and when it was stored.
struct ShowSaved {
    qint64 revision = 0;
    QDateTime updatedAt;

    static constexpr auto fields = JSON::fields(
        JSON::required("revision", &ShowSaved::revision),
        JSON::required("updatedAt", &ShowSaved::updatedAt));
    friend bool operator==(const ShowSaved &, const ShowSaved &) = default;
};
