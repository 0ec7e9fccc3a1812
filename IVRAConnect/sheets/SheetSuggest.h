// SheetSuggest: the function name being typed in a formula and the catalogue names completing it.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace SheetSuggest {

struct Suggestions {
    qint64 start = 0;   // characters before the name being typed
    QStringList items;  // at most eight names, in catalogue order

    friend bool operator==(const Suggestions &, const Suggestions &) = default;
};

// Suggestions for the formula `text` with the caret after `caret` characters (grapheme clusters);
// nothing outside a formula, inside a text literal, on a reference or on a complete name.
std::optional<Suggestions> at(const QString &text, qint64 caret, const QStringList &functions);

// `text` with the name typed from `start` to `caret` (characters) replaced by `name` and "(";
// the rest of the word after the caret and one "(" after it give way.
QString complete(const QString &text, qint64 caret, qint64 start, const QString &name);

} // namespace SheetSuggest
