// ShowRules: the fixed vocabulary of the presentation app (themes, layouts, backgrounds, colour
// roles, marks, image types) with the labels shown for them, its limits and their messages, the
// default element of each kind, and the helpers that read and rewrite the text of a text box.
// Everything is pure: element operations return a changed copy.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "show/ShowRecords.h"

namespace ShowRules {

// The lists, in the order the panels offer them.
const QStringList &themeIds();     // "aurora", "midnight", "ember", "forest", "dusk"
const QStringList &layouts();      // "title", "title-content", "two-columns", "section", "image-caption", "blank"
const QStringList &backgrounds();  // "background", "surface", "accent", "secondary"
const QStringList &roles();        // "text", "muted", "accent", "secondary", "surface", "background"
const QStringList &marks();        // "bold", "italic", "underline", "strike"

// The text shown for a key; a key without a label is shown as itself.
QString markLabel(const QString &key);
QString roleLabel(const QString &key);    // the colour roles and "none"
QString layoutLabel(const QString &key);
QString accessLabel(const QString &key);  // "owner", "edit", "view"

// The content type sent for an image file's extension (any case); none for a refused one.
std::optional<QByteArray> imageType(const QString &extension);

// ---- Limits ----
inline constexpr qsizetype elementsPerSlide = 50;
inline constexpr qsizetype slidesPerDeck = 100;
inline constexpr qsizetype titleCharacters = 160;
inline constexpr qsizetype textCharacters = 5000;
inline constexpr qsizetype altCharacters = 300;
inline constexpr qsizetype cellCharacters = 500;
inline constexpr qsizetype tableRows = 20;
inline constexpr qsizetype tableColumns = 10;
inline constexpr qsizetype notesCharacters = 10000;
inline constexpr qint64 imageBytes = 10 * 1024 * 1024;
inline constexpr qint64 bodyBytes = 1000000;

// The first `limit` characters (grapheme clusters) of a typed text.
QString cut(const QString &text, qsizetype limit);

// The messages of the limits.
QString emptyTitleMessage();  // "Add a title to save your changes."
QString tooBigMessage();      // a body over bodyBytes, or a reply 413
QString imageTypeMessage();   // "Choose a PNG, JPEG or WebP image."
QString imageSizeMessage();   // "Choose an image smaller than 10 MB."
QString slideFullMessage();   // "That slide now holds 50 elements, so the image was not added."

// ---- Elements ----

// The default element of a kind: "text", "rect", "ellipse", "line", and a table for anything else.
ShowElement newElement(const QString &kind, const QString &id);
// The runs' texts, paragraphs joined by line feeds.
QString text(const ShowElement &element);
// The marks of `marks()` that every run carries, in that order; none without runs.
QStringList marks(const ShowElement &element);
// One paragraph per line (at most 100, the rest joined by spaces into the last), each with one run
// carrying `marks` (else the common marks) and the first paragraph's bullet.
ShowElement setText(const ShowElement &element, const QString &text, const std::optional<QStringList> &marks = {});
// The whole text with `mark` added to (first) or removed from the common marks.
ShowElement toggle(const ShowElement &element, const QString &mark, bool on);

// "Slide <n>", then ": " and the first text box's text cut to 60 UTF-16 units when there is one.
QString slideLabel(const ShowSlide &slide, qsizetype index);
// A one-line description of an element for assistive technologies and the inspector.
QString describe(const ShowElement &element);

} // namespace ShowRules
