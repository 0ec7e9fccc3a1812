// The helpers that ask the logic script: each reads the reply with a fresh reader into the type
// it expects, and any failure of the script or of the reply leads to the helper's fallback.
#include "writer/Writer.h"

#include "service/Logic.h"
#include "writer/WriterSaveBody.h"

namespace {

// One call with its arguments written as the save body writes them; the reply read as T, or
// none for any failure, a null reply included. The host has written the script's exceptions out.
template <typename T>
std::optional<T> askWriterScript(Logic &logic, const QString &operation, const QList<QByteArray> &arguments)
{
    try {
        const QByteArray argsJSON = '[' + arguments.join(',') + ']';
        const QJsonValue reply = JSON::parse(logic.rawText(operation, argsJSON));
        if (reply.isNull() || reply.isUndefined())
            return std::nullopt;
        return JSON::read<T>(reply);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

QList<WriterRun> withoutEmptyRuns(const QList<WriterRun> &runs)
{
    QList<WriterRun> kept;
    for (const WriterRun &run : runs) {
        if (!run.text.isEmpty())
            kept.append(run);
    }
    return kept;
}

} // namespace

namespace Writer {

QList<WriterRun> normalize(const QList<WriterRun> &runs)
{
    return normalize(runs, Logic::shared());
}

QList<WriterRun> normalize(const QList<WriterRun> &runs, Logic &logic)
{
    const std::optional<QList<WriterRun>> joined =
        askWriterScript<QList<WriterRun>>(logic, QStringLiteral("normalizeRuns"), {WriterJSON::runs(runs)});
    // Callers keep caret offsets across the call, so a reply with other text is not taken.
    if (!joined || runsText(*joined) != runsText(runs))
        return withoutEmptyRuns(runs);
    for (const WriterRun &run : *joined) {
        if (run.text.isEmpty())
            return withoutEmptyRuns(runs);
    }
    return *joined;
}

qint64 words(const QList<WriterBlock> &blocks)
{
    return words(blocks, Logic::shared());
}

qint64 words(const QList<WriterBlock> &blocks, Logic &logic)
{
    return askWriterScript<qint64>(logic, QStringLiteral("countWords"), {WriterJSON::blocks(blocks)}).value_or(0);
}

std::optional<QString> markdown(const QString &title, const QList<WriterBlock> &blocks)
{
    return markdown(title, blocks, Logic::shared());
}

std::optional<QString> markdown(const QString &title, const QList<WriterBlock> &blocks, Logic &logic)
{
    return askWriterScript<QString>(logic, QStringLiteral("writerToMarkdown"),
                                    {WriterJSON::string(title), WriterJSON::blocks(blocks)});
}

std::optional<QString> plainText(const QString &title, const QList<WriterBlock> &blocks)
{
    return plainText(title, blocks, Logic::shared());
}

std::optional<QString> plainText(const QString &title, const QList<WriterBlock> &blocks, Logic &logic)
{
    return askWriterScript<QString>(logic, QStringLiteral("writerToText"),
                                    {WriterJSON::string(title), WriterJSON::blocks(blocks)});
}

} // namespace Writer
