/*
 * Builds the save request's JSON by appending to byte arrays. Calls nest as the document does: the
 * save body takes the blocks, a block its runs, a run its marks, and the lists share one array
 * writer. Each piece returned is finished JSON, so the caller inserts it without escaping it
 * again.
 */
#include "writer/WriterSaveBody.h"

namespace {

// Commas go before items from the second on, so an empty list gives [] and two items give [a,b].
template <typename T, typename Write>
QByteArray bodyArray(const QList<T> &items, Write write)
{
    QByteArray out("[");
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ',';
        out += write(items[i]);
    }
    out += ']';
    return out;
}

// Starts with a comma, so the caller must have written a first member already. The value goes in
// as it is and must be JSON; the name is not escaped.
void appendMember(QByteArray &out, const char *name, const QByteArray &value)
{
    out += ",\"";
    out += name;
    out += "\":";
    out += value;
}

} // namespace

namespace WriterJSON {

QByteArray run(const WriterRun &run)
{
    QByteArray out("{\"text\":");
    out += string(run.text);
    out += ",\"marks\":";
    out += bodyArray(run.marks, [](const QString &mark) { return string(mark); });
    out += ",\"href\":";
    out += run.href ? string(*run.href) : QByteArray("null");
    out += '}';
    return out;
}

QByteArray runs(const QList<WriterRun> &runs)
{
    return bodyArray(runs, [](const WriterRun &item) { return run(item); });
}

QByteArray block(const WriterBlock &block)
{
    QByteArray out("{\"id\":");
    out += string(block.id);
    appendMember(out, "type", string(block.type));
    if (block.level)
        appendMember(out, "level", QByteArray::number(*block.level));
    if (block.runs)
        appendMember(out, "runs", runs(*block.runs));
    if (block.text)
        appendMember(out, "text", string(*block.text));
    if (block.imageId)
        appendMember(out, "imageId", string(*block.imageId));
    if (block.alt)
        appendMember(out, "alt", string(*block.alt));
    out += '}';
    return out;
}

QByteArray blocks(const QList<WriterBlock> &blocks)
{
    return bodyArray(blocks, [](const WriterBlock &item) { return block(item); });
}

QByteArray saveBody(qint64 version, const QString &title, const QList<WriterBlock> &blocks)
{
    QByteArray out("{\"version\":");
    out += QByteArray::number(version);
    appendMember(out, "title", string(title));
    // Qualified because the parameter of the same name hides the function here.
    appendMember(out, "blocks", WriterJSON::blocks(blocks));
    out += '}';
    return out;
}

} // namespace WriterJSON
