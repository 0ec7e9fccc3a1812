#include <QTemporaryFile>
#include <QTest>
#include <cstdio>
#include <functional>
#include <unistd.h>

#include "service/Logic.h"
#include "support/TestMain.h"

namespace {

// Runs `work` with standard output sent to a file, and gives back what was written.
QByteArray capturedOutput(const std::function<void()> &work)
{
    QTemporaryFile file;
    if (!file.open())
        return "<no temporary file>";
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(file.handle(), STDOUT_FILENO);
    try {
        work();
    } catch (...) {
        std::fflush(stdout);
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        throw;
    }
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    file.seek(0);
    return file.readAll();
}

struct Unwritable {
    QJsonObject toJson() const { throw std::runtime_error("cannot write"); }
};

struct Point {
    qint64 x = 0;
    QString label;
    QJsonObject toJson() const { return JsonWriter().set("x", x).set("label", label).object(); }
};

// A record holding a number that JSON cannot carry.
struct Boundless {
    double limit = NAN;
    QJsonObject toJson() const { return JsonWriter().set("limit", limit).object(); }
};

const QString echoScript = QStringLiteral(R"(
var IVRALogic = { call: function (name, args) {
    if (name === "echo") return args;
    if (name === "number") return 42;
    if (name === "throw") throw new Error("boom");
    if (name === "count") { globalThis.calls = (globalThis.calls || 0) + 1; return String(globalThis.calls); }
    return null;
} };)");

} // namespace

class TestLogic : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void echoReturnsTheArgumentListAsCompactJSON()
    {
        Logic logic(echoScript);
        QCOMPARE(logic.raw("echo", {1, "a"}), QByteArray(R"([1,"a"])"));
    }

    void nonTextRepliesAndThrowsFail()
    {
        Logic logic(echoScript);
        QVERIFY_THROWS_EXCEPTION(Logic::Failure, logic.raw("number", {}));
        try {
            logic.raw("number", {});
        } catch (const Logic::Failure &failure) {
            QVERIFY(failure == Logic::Failure::failed("no result"));
        }

        std::optional<Logic::Failure> thrown;
        const QByteArray output = capturedOutput([&] {
            try {
                logic.raw("throw", {});
            } catch (const Logic::Failure &failure) {
                thrown = failure;
            }
        });
        QVERIFY(thrown);
        QCOMPARE(thrown->kind, Logic::Failure::Kind::failed);
        QCOMPARE(thrown->text, QStringLiteral("Error: boom"));
        QCOMPARE(output, QByteArray("logic: Error: boom\n"));
    }

    void scriptsWithoutAnEntryPointAreMissing_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QByteArray>("output");
        QTest::newRow("empty") << QString() << QByteArray();
        QTest::newRow("no call") << QStringLiteral("var IVRALogic = {};") << QByteArray();
        QTest::newRow("throws while loading") << QStringLiteral("throw new TypeError('bad');")
                                              << QByteArray("logic: TypeError: bad\n");
    }

    void scriptsWithoutAnEntryPointAreMissing()
    {
        QFETCH(QString, script);
        QFETCH(QByteArray, output);
        std::optional<Logic> logic;
        QCOMPARE(capturedOutput([&] { logic.emplace(script); }), output);
        QVERIFY_THROWS_EXCEPTION(Logic::Failure, logic->raw("echo", {}));
        try {
            logic->raw("echo", {});
        } catch (const Logic::Failure &failure) {
            QVERIFY(failure == Logic::Failure::missing());
        }
    }

    void globalsSurviveBetweenCalls()
    {
        Logic logic(echoScript);
        QCOMPARE(logic.raw("count", {}), QByteArray("1"));
        QCOMPARE(logic.raw("count", {}), QByteArray("2"));
    }

    void unwritableArgumentsAreNotSent()
    {
        Logic logic(echoScript);
        QVERIFY_THROWS_EXCEPTION(JSONValue::EncodeError, logic.raw("echo", {JSONValue::fromDouble(NAN)}));
    }

    void argConvertsRecordsAndNeverFails()
    {
        QVERIFY(Logic::arg(Point {7, "p"}) == JSONValue(JSONValue::Object {{"x", 7}, {"label", "p"}}));
        QVERIFY(Logic::arg(Unwritable {}).isNull());
        QVERIFY(Logic::arg(Boundless {}).isNull());
    }

    void theBundledScriptAnswersPing()
    {
        QCOMPARE(Logic::shared().raw("ping", {JSONValue::strings({"a", "b"}), nullptr}), QByteArray(R"([["a","b"],null])"));
    }
};

IVRA_TEST(TestLogic)
#include "tst_logic.moc"
