#include "service/LazyModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QLoggingCategory>
#include <memory>

Q_LOGGING_CATEGORY(lcModules, "app.modules")

namespace {

QStringList &addedPaths()
{
    static QStringList paths;
    return paths;
}

// The opened modules by name; null for one that could not be opened, so that it is tried once.
QHash<QString, std::shared_ptr<QLibrary>> &opened()
{
    static QHash<QString, std::shared_ptr<QLibrary>> modules;
    return modules;
}

std::shared_ptr<QLibrary> open(const QString &name)
{
    QStringList tried;
    for (const QString &folder : LazyModule::searchPaths()) {
        const QString path = QDir(folder).filePath(name + QStringLiteral(".so"));
        if (!QFileInfo::exists(path))
            continue;
        auto library = std::make_shared<QLibrary>(path);
        // Every symbol is bound now: a module that does not fit this program fails here, not
        // at its first call.
        library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (library->load())
            return library;
        tried << library->errorString();
    }
    qCWarning(lcModules, "cannot open the module %s (%s)", qUtf8Printable(name),
              tried.isEmpty() ? "not found" : qUtf8Printable(tried.join(QStringLiteral("; "))));
    return nullptr;
}

} // namespace

QStringList LazyModule::searchPaths()
{
    QStringList paths;
    if (QCoreApplication::instance())
        paths << QCoreApplication::applicationDirPath();
    return paths + addedPaths();
}

void LazyModule::addSearchPath(const QString &folder)
{
    if (!addedPaths().contains(folder))
        addedPaths() << folder;
}

QFunctionPointer LazyModule::resolve(const QString &name, const char *symbol)
{
    auto found = opened().find(name);
    if (found == opened().end())
        found = opened().insert(name, open(name));
    const std::shared_ptr<QLibrary> &library = *found;
    if (!library)
        return nullptr;
    const QFunctionPointer function = library->resolve(symbol);
    if (!function)
        qCWarning(lcModules, "the module %s lacks %s", qUtf8Printable(name), symbol);
    return function;
}
