// SuiteFiles: private temporary copies, atomic writes and the file dialogs behind a seam.
#include "viewkit/SuiteFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "service/APIClient.h"
#include "service/APIError.h"

namespace {

const QString folderName = QStringLiteral("ivra-files");

SuiteFiles::Dialogs &currentDialogs()
{
    static SuiteFiles::Dialogs dialogs = SuiteFiles::systemDialogs();
    return dialogs;
}

APIError fileError(const QString &what, const QString &reason)
{
    return APIError::client(QStringLiteral("%1 (%2).").arg(what, reason));
}

APIError saveError(const QString &reason)
{
    return fileError(QStringLiteral("Couldn't save the file"), reason);
}

APIError folderError(const QString &reason)
{
    return fileError(QStringLiteral("Couldn't make a folder for the file"), reason);
}

// Writes every byte or throws, the save file given up. After a short write the next one tells why.
void writeAll(QSaveFile &file, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            throw saveError(reason);
        }
        done += written;
    }
}

// Opens a save file for writing, unbuffered so that a short write (a full disk, a size limit)
// shows at once: the buffer's flush at commit() would let it pass and rename a cut-off file into
// place. What is written is never a program: no executable bit, even where the file it replaces
// had one.
void openForSaving(QSaveFile &file)
{
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw saveError(file.errorString());
    constexpr QFile::Permissions executable = QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
    if (!file.setPermissions(file.permissions() & ~executable)) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw saveError(reason);
    }
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Makes `path` a directory that only the user can enter, or checks that it already is one: never
// a symbolic link, owned by the user, mode 0700 whatever the umask left. With `fresh` it must not
// exist yet.
void makePrivateDirectory(const QString &path, bool fresh)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && (fresh || errno != EEXIST))
        throw folderError(systemReason(errno));
    // Opened without following links, then checked and fixed through the descriptor, so the
    // check holds for the directory that is actually there.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        throw folderError(systemReason(errno));
    struct stat status {};
    const bool ours = ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid();
    const bool privateMode = ours && ((status.st_mode & 07777) == 0700 || ::fchmod(fd, 0700) == 0);
    ::close(fd);
    if (!privateMode)
        throw folderError(QStringLiteral("the folder is not private"));
}

} // namespace

namespace SuiteFiles {

Dialogs systemDialogs()
{
    Dialogs dialogs;
    dialogs.chooseFileToOpen = [](QWidget *parent, const QStringList &filters) -> std::optional<QString> {
        const QString file = QFileDialog::getOpenFileName(parent, QString(), QString(), filters.join(QStringLiteral(";;")));
        if (file.isEmpty())
            return std::nullopt;
        return file;
    };
    dialogs.chooseSaveLocation = [](QWidget *parent, const QString &name) -> std::optional<QString> {
        const QString start = QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)).filePath(name);
        const QString file = QFileDialog::getSaveFileName(parent, QString(), start);
        if (file.isEmpty())
            return std::nullopt;
        return file;
    };
    dialogs.chooseFilesToOpen = [](QWidget *parent, const QString &prompt) -> QStringList {
        QFileDialog dialog(parent);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setLabelText(QFileDialog::Accept, prompt);
        dialog.setWindowModality(Qt::WindowModal);
        if (dialog.exec() != QDialog::Accepted)
            return {};
        return dialog.selectedFiles();
    };
    return dialogs;
}

const Dialogs &dialogs()
{
    return currentDialogs();
}

void setDialogs(Dialogs dialogs)
{
    currentDialogs() = std::move(dialogs);
}

QString cleanName(const QString &name)
{
    QString clean;
    clean.reserve(name.size());
    for (const QChar c : name) {
        if (c == QLatin1Char('/'))
            clean.append(QLatin1Char('-'));
        else if (c.category() != QChar::Other_Control)
            clean.append(c);
    }
    if (clean.isEmpty() || clean == QLatin1String(".") || clean == QLatin1String(".."))
        return QStringLiteral("file");
    return clean;
}

QStringList nameFilters(const QStringList &types)
{
    const QMimeDatabase database;
    QStringList filters;
    QStringList globs;
    for (const QString &type : types) {
        const QMimeType mime = database.mimeTypeForName(type);
        if (!mime.isValid() || mime.globPatterns().isEmpty())
            continue;
        filters.append(mime.filterString());
        for (const QString &glob : mime.globPatterns())
            if (!globs.contains(glob))
                globs.append(glob);
    }
    if (filters.size() > 1)
        filters.prepend(QStringLiteral("Supported files (%1)").arg(globs.join(QLatin1Char(' '))));
    return filters;
}

QString privateFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty() || !QDir().mkpath(cache))
        throw folderError(QStringLiteral("no cache folder"));
    const QString folder = QDir(cache).filePath(folderName);
    makePrivateDirectory(folder, false);
    return folder;
}

QString privateFolder(const QString &parent, const QString &name)
{
    const QString folder = fileIn(parent, name);
    makePrivateDirectory(folder, false);
    return folder;
}

QString fileIn(const QString &folder, const QString &name)
{
    const QString base = QDir::cleanPath(QDir(folder).absolutePath());
    const QString file = QDir::cleanPath(QDir(base).filePath(cleanName(name)));
    // The cleaned name is one plain component; this holds whatever it became.
    if (QFileInfo(file).absolutePath() != base || QFileInfo(file).fileName() != cleanName(name))
        throw saveError(QStringLiteral("bad file name"));
    return file;
}

bool isPlainFile(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

std::optional<QUrl> pick(const QStringList &types, QWidget *parent)
{
    const std::optional<QString> file = dialogs().chooseFileToOpen(parent, nameFilters(types));
    if (!file || file->isEmpty())
        return std::nullopt;
    return QUrl::fromLocalFile(*file);
}

QCoro::Task<QUrl> temporary(APIClient &api, QString path, QString name, Progress progress)
{
    const QString folder = QDir(privateFolder()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    makePrivateDirectory(folder, true);
    const QString file = fileIn(folder, name);
    co_await api.download(api.url(path), file, std::move(progress));
    co_return QUrl::fromLocalFile(file);
}

std::optional<QString> saveLocation(const QString &name, QWidget *parent)
{
    std::optional<QString> target = dialogs().chooseSaveLocation(parent, cleanName(name));
    if (!target || target->isEmpty())
        return std::nullopt;
    return target;
}

QCoro::Task<> save(APIClient &api, QString path, QString name, QWidget *parent, Progress progress)
{
    const std::optional<QString> target = saveLocation(name, parent);
    if (!target)
        co_return;
    const QString file = *target;
    // The place is chosen before anything is fetched.
    co_await api.download(api.url(path), file, std::move(progress));
}

void writeFile(const QString &filePath, const QByteArray &bytes)
{
    QSaveFile file(filePath);
    openForSaving(file);
    writeAll(file, bytes);
    if (!file.commit())
        throw saveError(file.errorString());
}

void copyFile(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw saveError(source.errorString());
    QSaveFile file(to);
    openForSaving(file);
    constexpr qint64 chunk = 1 << 20;
    while (!source.atEnd()) {
        const QByteArray bytes = source.read(chunk);
        if (source.error() != QFileDevice::NoError) {
            const QString reason = source.errorString();
            file.cancelWriting();
            throw saveError(reason);
        }
        writeAll(file, bytes);
    }
    if (!file.commit())
        throw saveError(file.errorString());
}

} // namespace SuiteFiles
