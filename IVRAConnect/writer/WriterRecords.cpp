/*
 * Joins a block's text into one string, lists the menu's text types from the WireNames table, and
 * finds the type a block shows by name.
 */
#include "writer/WriterRecords.h"

QString WriterBlock::plainText() const
{
    // Runs win as soon as they are present: an empty list gives empty text.
    if (runs) {
        QString joined;
        for (const WriterRun &run : *runs)
            joined += run.text;
        return joined;
    }
    if (type == QLatin1StringView("code") && text)
        return *text;
    return {};
}

namespace WriterTextTypes {

QList<WriterTextType> all()
{
    QList<WriterTextType> types;
    for (const auto &[type, name] : WireNames<WriterTextType>::names)
        types.append(type);
    return types;
}

QString text(WriterTextType type)
{
    return toWire(type);
}

std::optional<WriterTextType> from(QStringView text)
{
    return fromWire<WriterTextType>(text);
}

std::optional<WriterTextType> of(const WriterBlock &block)
{
    // A heading without a level counts as 1, so "h1"; level 4 makes "h4", which is not in the
    // table and gives none.
    if (block.type == QLatin1StringView("heading"))
        return from(QStringLiteral("h%1").arg(block.level.value_or(1)));
    if (block.type == QLatin1StringView("divider") || block.type == QLatin1StringView("image"))
        return std::nullopt;
    return from(block.type);
}

} // namespace WriterTextTypes
