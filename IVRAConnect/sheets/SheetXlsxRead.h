// SheetXlsxRead: reading an .xlsx file through a logic host of its own. The engine gets the
// file's bytes as they are and answers its sheets packed in typed arrays, which are unpacked
// here into XlsxSheet values.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "sheets/SheetLogic.h"

namespace SheetXlsxRead {

// A read file as it crosses back from the worker thread: the sheets, or the reason to show.
struct Outcome {
    std::optional<QList<SheetLogic::XlsxSheet>> sheets;
    QString error;
};

// Reads the file through a host made from `script`, used and released on the calling thread
// before the sheets are built, so that the engine's memory is given back first.
Outcome readInOwnHost(const QString &script, const QByteArray &file);

} // namespace SheetXlsxRead
