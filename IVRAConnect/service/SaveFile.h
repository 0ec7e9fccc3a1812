// SaveFile: the one way the program writes a file the user keeps (a download, a saved copy):
// aside, then renamed into place, never with the executable bit.
#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <optional>

#include "service/APIError.h"

namespace SaveFile {

// "Couldn't save the file (<reason>)."
APIError error(const QString &reason);

// Opens `file` for writing, unbuffered so that a short write (a full disk, a size limit) shows at
// once: the buffer's flush at commit() would let it pass and rename a cut-off file into place.
// What is written is never a program: no executable bit, even where the file it replaces had one.
// Throws the error, the file given up, when it cannot.
void open(QSaveFile &file);

// Writes every byte of `bytes`; the reason when it cannot, the file left for the caller to give up.
[[nodiscard]] std::optional<QString> write(QSaveFile &file, const QByteArray &bytes);

// Renames the written file into place or throws the error.
void commit(QSaveFile &file);

} // namespace SaveFile
