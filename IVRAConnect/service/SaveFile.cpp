// SaveFile: opening, writing and committing a save file.
#include "service/SaveFile.h"

namespace SaveFile {

APIError error(const QString &reason)
{
    return APIError::client(QStringLiteral("Couldn't save the file (%1).").arg(reason));
}

void open(QSaveFile &file)
{
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw error(file.errorString());
    constexpr QFile::Permissions executable = QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
    if (!file.setPermissions(file.permissions() & ~executable)) {
        // Read before cancelWriting(), so the text is that of the failed permission change.
        const QString reason = file.errorString();
        file.cancelWriting();
        throw error(reason);
    }
}

std::optional<QString> write(QSaveFile &file, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        // Fewer bytes may be taken than offered: if 4 of 10 go through, the next round offers 6
        // from offset 4.
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        // Zero counts as failure too, or the loop might never end.
        if (written <= 0)
            return file.errorString();
        done += written;
    }
    return std::nullopt;
}

void commit(QSaveFile &file)
{
    // Also fails after cancelWriting(), so a file given up is not renamed.
    if (!file.commit())
        throw error(file.errorString());
}

} // namespace SaveFile
