// Short builders of runs and blocks for the word processor's tests, and a readable form of a
// block list in which ids the test did not give show as "new".
#pragma once

#include <QList>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QStringList>

#include "writer/WriterEdits.h"
#include "writer/WriterRecords.h"
#include "writer/WriterSaveBody.h"

Q_DECLARE_METATYPE(WriterRun)
Q_DECLARE_METATYPE(WriterBlock)
Q_DECLARE_METATYPE(WriterTextType)

namespace WriterFixtures {

inline WriterRun run(const QString &text, const QStringList &marks = {}, const std::optional<QString> &href = {})
{
    return WriterRun {text, marks, href};
}

inline WriterBlock textBlock(const QString &id, const QString &type, const QList<WriterRun> &runs)
{
    WriterBlock block;
    block.id = id;
    block.type = type;
    block.runs = runs;
    return block;
}

inline WriterBlock para(const QString &id, const QList<WriterRun> &runs = {})
{
    return textBlock(id, QStringLiteral("paragraph"), runs);
}

inline WriterBlock heading(const QString &id, int level, const QList<WriterRun> &runs)
{
    WriterBlock block = textBlock(id, QStringLiteral("heading"), runs);
    block.level = level;
    return block;
}

inline WriterBlock codeText(const QString &id, const QString &text)
{
    WriterBlock block;
    block.id = id;
    block.type = QStringLiteral("code");
    block.text = text;
    return block;
}

inline WriterBlock divider(const QString &id)
{
    WriterBlock block;
    block.id = id;
    block.type = QStringLiteral("divider");
    return block;
}

inline WriterBlock image(const QString &id, const QString &imageId, const std::optional<QString> &alt = QString())
{
    WriterBlock block;
    block.id = id;
    block.type = QStringLiteral("image");
    block.imageId = imageId;
    block.alt = alt;
    return block;
}

inline QString runsJSON(const QList<WriterRun> &runs)
{
    return QString::fromUtf8(WriterJSON::runs(runs));
}

// A compact form of blocks for comparisons: "id:type/level[run|run]=text#imageId'alt'", a run as
// its text with "{marks}" and "<href>" behind it; blocks apart by spaces, and every id outside
// `known` written as "new".
inline QString describe(const QList<WriterBlock> &blocks, const QList<WriterBlock> &known = {})
{
    QSet<QString> ids;
    for (const WriterBlock &block : known)
        ids.insert(block.id);
    QStringList parts;
    for (const WriterBlock &block : blocks) {
        QString part = (known.isEmpty() || ids.contains(block.id) ? block.id : QStringLiteral("new")) + QLatin1Char(':') + block.type;
        if (block.level)
            part += QLatin1Char('/') + QString::number(*block.level);
        if (block.runs) {
            QStringList runs;
            for (const WriterRun &run : *block.runs) {
                QString text = run.text;
                if (!run.marks.isEmpty())
                    text += QLatin1Char('{') + run.marks.join(QLatin1Char(',')) + QLatin1Char('}');
                if (run.href)
                    text += QLatin1Char('<') + *run.href + QLatin1Char('>');
                runs.append(text);
            }
            part += QLatin1Char('[') + runs.join(QLatin1Char('|')) + QLatin1Char(']');
        }
        if (block.text)
            part += QLatin1Char('=') + *block.text;
        if (block.imageId)
            part += QLatin1Char('#') + *block.imageId;
        if (block.alt)
            part += QLatin1Char('\'') + *block.alt + QLatin1Char('\'');
        parts.append(part);
    }
    return parts.join(QLatin1Char(' '));
}

// "id@start", the id written as "new" when it is not among `known`; "none" without a focus.
inline QString focusText(const std::optional<WriterFocus> &focus, const QList<WriterBlock> &known)
{
    if (!focus)
        return QStringLiteral("none");
    bool knownId = false;
    for (const WriterBlock &block : known)
        knownId = knownId || block.id == focus->id;
    QString text = (knownId ? focus->id : QStringLiteral("new")) + QLatin1Char('@') + QString::number(focus->start);
    if (focus->end)
        text += QLatin1Char('-') + QString::number(*focus->end);
    return text;
}

} // namespace WriterFixtures
