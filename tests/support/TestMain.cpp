// main() of every test group. `--test-classes` prints the registered classes, one a line: the build
// lists them after each link to give every class its CTest entry.
#include "support/TestMain.h"

#include "service/LazyModule.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace {

std::map<QByteArray, std::function<QObject *()>> &registry()
{
    static std::map<QByteArray, std::function<QObject *()>> tests;
    return tests;
}

} // namespace

bool TestSupport::registerTest(const char *name, std::function<QObject *()> make)
{
    registry().emplace(name, std::move(make));
    return true;
}

int main(int argc, char *argv[])
{
    if (argc == 2 && std::strcmp(argv[1], "--test-classes") == 0) {
        for (const auto &entry : registry())
            std::printf("%s\n", entry.first.constData());
        return 0;
    }

    // Settings, caches and data of a test run live in a throw-away folder.
    QTemporaryDir home;
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        qputenv(name, (home.path() + QLatin1Char('/') + QLatin1String(name)).toUtf8());
    // A symbol missing from the Icons table aborts the test run.
    qputenv("IVRA_STRICT_ICONS", "1");

    QApplication app(argc, argv);
    // The modules opened on first use are built next to the program, not next to the tests.
    LazyModule::addSearchPath(QStringLiteral(IVRA_MODULE_DIR));
    QApplication::setOrganizationName(QStringLiteral("IVRA"));
    QApplication::setApplicationName(QStringLiteral("IVRA Connect"));

    QStringList args = QApplication::arguments();
    QByteArray only;
    if (args.size() > 1 && registry().count(args.at(1).toUtf8())) {
        only = args.at(1).toUtf8();
        args.removeAt(1);
    }

    int failed = 0;
    for (const auto &[name, make] : registry()) {
        if (!only.isEmpty() && name != only)
            continue;
        std::unique_ptr<QObject> test(make());
        failed += QTest::qExec(test.get(), args) != 0;
    }
    return failed == 0 ? 0 : 1;
}
