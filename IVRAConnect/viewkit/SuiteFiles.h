// SuiteFiles: the file operations the suite apps share: choosing a local file, downloading a stored
// file into a private temporary copy, and downloading one to a place the user chooses.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class APIClient;
class QWidget;

namespace SuiteFiles {

// The file dialogs, replaceable so that tests answer them without modal windows.
struct Dialogs {
    // One existing local file, limited by QFileDialog name filters; none when cancelled.
    std::function<std::optional<QString>(QWidget *parent, const QStringList &nameFilters)> chooseFileToOpen;
    // Where to save, proposing `name`; the dialog itself asks before replacing a file. None when cancelled.
    std::function<std::optional<QString>(QWidget *parent, const QString &name)> chooseSaveLocation;
    // Several existing local files (no folders), confirmed with `prompt`; empty when cancelled.
    std::function<QStringList(QWidget *parent, const QString &prompt)> chooseFilesToOpen;
};
// The QFileDialog versions.
Dialogs systemDialogs();
const Dialogs &dialogs();
void setDialogs(Dialogs dialogs);

// A file name from someone else made safe to write: "/" becomes "-", control characters go, and
// "", "." and ".." become "file".
QString cleanName(const QString &name);

// Name filters for content types (MIME type names): the types together first when there are
// several, then each; types the MIME database does not know are left out.
QStringList nameFilters(const QStringList &types);

// Our private folder for temporary copies inside the cache location, created with mode 0700 and
// refused when it is a symbolic link or not the user's. Throws APIError when it cannot be had.
QString privateFolder();
// A folder named by the cleaned `name` inside `parent` (a private folder), made or checked the
// same way. Throws APIError when it cannot be had.
QString privateFolder(const QString &parent, const QString &name);
// Where the cleaned `name` goes inside `folder`; throws APIError should that lie anywhere else.
QString fileIn(const QString &folder, const QString &name);
// Whether `path` is a regular file itself, not a link to one: what a cache may hand out again.
bool isPlainFile(const QString &path);

// Runs the open dialog for one file of `types`; the chosen file, or none when the user cancels.
std::optional<QUrl> pick(const QStringList &types, QWidget *parent = nullptr);

// Bytes received so far and the whole (-1 when the server does not say), as a download goes on.
using Progress = std::function<void(qint64 received, qint64 total)>;

// Downloads `path` (resolved by APIClient::url) into a new folder of its own inside the private
// folder under the cleaned `name`, and gives the written file. The bytes go to the disk as they
// arrive. Throws the download's APIError or an APIError for a file that cannot be written;
// nothing half-written is left.
QCoro::Task<QUrl> temporary(APIClient &api, QString path, QString name, Progress progress = {});

// Asks where to save `name` (cleaned); none when the user cancels.
std::optional<QString> saveLocation(const QString &name, QWidget *parent = nullptr);

// Asks where to save `name`, then downloads `path` and replaces the chosen file in one step once
// the whole file is in. Cancelling the dialog sends nothing and is no failure.
QCoro::Task<> save(APIClient &api, QString path, QString name, QWidget *parent = nullptr, Progress progress = {});

// Writes `bytes` to `filePath` through a save file: aside first, then renamed over the old file.
// Throws APIError when it cannot; the old file is then untouched.
void writeFile(const QString &filePath, const QByteArray &bytes);
// Copies a local file the same way.
void copyFile(const QString &from, const QString &to);

} // namespace SuiteFiles
