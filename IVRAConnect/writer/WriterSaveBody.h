// The stored form of a document, written by hand member by member in a fixed order: compact JSON
// with every text through WriterJSON::string. The save body is the only writer of this format.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "service/WriterJSON.h"
#include "writer/WriterRecords.h"

namespace WriterJSON {

// {"text","marks","href"}: all three always, href null without a link.
QByteArray run(const WriterRun &run);
QByteArray runs(const QList<WriterRun> &runs);
// {"id","type","level","runs","text","imageId","alt"}: id and type always, the others only when
// present (never null); an empty run list is written as [].
QByteArray block(const WriterBlock &block);
QByteArray blocks(const QList<WriterBlock> &blocks);
// {"version","title","blocks"} as UTF-8, the title exactly as given.
QByteArray saveBody(qint64 version, const QString &title, const QList<WriterBlock> &blocks);

} // namespace WriterJSON
