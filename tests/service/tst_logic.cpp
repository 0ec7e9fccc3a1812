/*
 * Checks Logic, which runs a script and calls the entry points of its IVRALogic object: raw sends
 * a list of JSON values to call, and binary sends bytes to binary and gets a list of parts back.
 * Two small scripts stand in as engines, each with one entry point and replies chosen by the
 * operation's name. Script errors are printed as well as thrown, so the tests redirect standard
 * output while they run and compare both.
 */
#include <QTemporaryFile>
#include <QTest>
#include <array>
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
    // The work is not run in this case, and the text returned matches no expected output, so the
    // comparison fails visibly.
    if (!file.open())
        return "<no temporary file>";
    // Text still in the buffer from before would otherwise end up in the file.
    std::fflush(stdout);
    // Keeps a second descriptor for the real output, as dup2 closes the one it replaces.
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(file.handle(), STDOUT_FILENO);
    try {
        work();
    } catch (...) {
        // Output must be put back before the exception travels on, or the rest of the test log
        // would go to the file.
        std::fflush(stdout);
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        throw;
    }
    // Flushed while the descriptor still points to the file; later the text would go to the real
    // output and be missing from the result.
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    // The redirected descriptor shares its offset with the file, so the position is at the end
    // after writing.
    file.seek(0);
    return file.readAll();
}

// Fails while it is being converted, to reach the path in Logic::arg where toJson itself throws.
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

// The replies cover a text, a non-text and an exception. "count" keeps its number on globalThis
// and wraps it in String, because a bare number is refused as a reply.
const QString echoScript = QStringLiteral(R"(
var IVRALogic = { call: function (name, args) {
    if (name === "echo") return args;
    if (name === "number") return 42;
    if (name === "throw") throw new Error("boom");
    if (name === "count") { globalThis.calls = (globalThis.calls || 0) + 1; return String(globalThis.calls); }
    return null;
} };)");

// An engine with an entry point for bytes alone.
const QString bytesScript = QStringLiteral(R"(
var IVRALogic = { binary: function (name, bytes) {
    if (name === "parts") return [bytes, "tëxt", new Float64Array([1.5]), new Int32Array([7, 8, 9, 10]).subarray(1, 3), new Uint8Array(0), ""];
    if (name === "keep") { globalThis.kept = bytes; return []; }
    if (name === "kept") return [globalThis.kept];
    if (name === "number") return 42;
    if (name === "object") return { length: 1, 0: "a" };
    if (name === "item") return ["a", 1];
    if (name === "buffer") return [new ArrayBuffer(4)];
    if (name === "throw") throw new Error("boom");
    return null;
} };)");

// Gives the raw memory of a std::array. sizeof covers the elements only for such a type; for a
// QList it would measure the list's own header.
QByteArray bytesOf(const auto &values)
{
    return QByteArray(reinterpret_cast<const char *>(values.data()), qsizetype(sizeof(values)));
}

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
            // The macro above sees just the type of the exception, so the call is made again to
            // check the reason.
            QVERIFY(failure == Logic::Failure::failed("no result"));
        }

        std::optional<Logic::Failure> thrown;
        const QByteArray output = capturedOutput([&] {
            try {
                // Caught inside the captured work, so that the output is still returned and both
                // can be checked afterwards.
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
        // An error while loading is printed but not thrown by the constructor; the later call then
        // reports the entry point as missing.
        QTest::newRow("throws while loading") << QStringLiteral("throw new TypeError('bad');")
                                              << QByteArray("logic: TypeError: bad\n");
    }

    void scriptsWithoutAnEntryPointAreMissing()
    {
        QFETCH(QString, script);
        QFETCH(QByteArray, output);
        // The optional delays construction until the output is being captured, since loading the
        // script may already print.
        std::optional<Logic> logic;
        QCOMPARE(capturedOutput([&] { logic.emplace(script); }), output);
        QVERIFY_THROWS_EXCEPTION(Logic::Failure, logic->raw("echo", {}));
        try {
            logic->raw("echo", {});
        } catch (const Logic::Failure &failure) {
            QVERIFY(failure == Logic::Failure::missing());
        }
    }

    // Typed arrays come back as their own bytes (a view's offset respected), texts as texts.
    void binaryGivesBytesAndAnswersParts()
    {
        Logic logic(bytesScript);
        // The length is given because the zero byte would otherwise end the array after "PK".
        const QList<Logic::Part> parts = logic.binary("parts", QByteArray("PK\0\xff", 4));
        QCOMPARE(parts.size(), 6);
        QCOMPARE(parts[0], Logic::Part(QByteArray("PK\0\xff", 4)));
        QCOMPARE(parts[1], Logic::Part(QStringLiteral("tëxt")));
        QCOMPARE(parts[2], Logic::Part(bytesOf(std::array<double, 1> {1.5})));
        // subarray(1, 3) of 7, 8, 9, 10 views 8 and 9. Ignoring the view's offset would give 7 and
        // 8, and ignoring its length would give all four.
        QCOMPARE(parts[3], Logic::Part(bytesOf(std::array<qint32, 2> {8, 9})));
        // Empty bytes and an empty text stay different kinds of part, as the next line shows.
        QCOMPARE(parts[4], Logic::Part(QByteArray()));
        QCOMPARE(parts[5], Logic::Part(QString()));
    }

    // The engine reads the caller's bytes without a copy, yet what it keeps outlives the caller's
    // array and never sees the caller's later changes.
    void bytesKeptByTheEngineStayItsOwn()
    {
        Logic logic(bytesScript);
        {
            QByteArray file("abc");
            QCOMPARE(logic.binary("keep", file), QList<Logic::Part>());
            // Changes the array after the call, and the end of the block then destroys it; the
            // engine must still give "abc" below.
            file[0] = 'x';
        }
        QCOMPARE(logic.binary("kept", QByteArray()), QList<Logic::Part> {QByteArray("abc")});
    }

    void binaryFailures_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("output");
        QTest::newRow("a number") << "number" << "no result" << QByteArray();
        // An object with a length and an index looks like an array but is not accepted as one.
        QTest::newRow("no list") << "object" << "no result" << QByteArray();
        // The first item is a valid text, yet one bad item fails the whole reply.
        QTest::newRow("an item of another kind") << "item" << "no result" << QByteArray();
        QTest::newRow("a buffer without a view") << "buffer" << "no result" << QByteArray();
        QTest::newRow("throws") << "throw" << "Error: boom" << QByteArray("logic: Error: boom\n");
    }
    void binaryFailures()
    {
        QFETCH(QString, operation);
        QFETCH(QString, text);
        QFETCH(QByteArray, output);
        Logic logic(bytesScript);
        std::optional<Logic::Failure> thrown;
        QCOMPARE(capturedOutput([&] {
                     try {
                         logic.binary(operation, "PK");
                     } catch (const Logic::Failure &failure) {
                         thrown = failure;
                     }
                 }),
                 output);
        // An empty optional is not equal to a failure, so this also fails when nothing was thrown.
        QVERIFY(thrown == Logic::Failure::failed(text));
    }

    // Each entry point is looked for on its own.
    void eachEntryPointMayBeMissing()
    {
        // Gives the Logic::Failure that the work throws, or nothing when it succeeds, so both
        // outcomes can be tested in one expression.
        const auto failure = [](const std::function<void()> &work) -> std::optional<Logic::Failure> {
            try {
                work();
            } catch (const Logic::Failure &failure) {
                return failure;
            }
            return std::nullopt;
        };
        Logic bytesOnly(bytesScript);
        QVERIFY(failure([&] { bytesOnly.raw("echo", {}); }) == Logic::Failure::missing());
        QVERIFY(!failure([&] { bytesOnly.binary("keep", "PK"); }));
        Logic jsonOnly(echoScript);
        QVERIFY(failure([&] { jsonOnly.binary("parts", "PK"); }) == Logic::Failure::missing());
    }

    void globalsSurviveBetweenCalls()
    {
        Logic logic(echoScript);
        QCOMPARE(logic.raw("count", {}), QByteArray("1"));
        // The second call sees the count left by the first, so one engine must serve both calls.
        QCOMPARE(logic.raw("count", {}), QByteArray("2"));
    }

    void unwritableArgumentsAreNotSent()
    {
        Logic logic(echoScript);
        // The arguments fail to encode, so the caller gets an EncodeError and not a
        // Logic::Failure.
        QVERIFY_THROWS_EXCEPTION(JSONValue::EncodeError, logic.raw("echo", {JSONValue::fromDouble(NAN)}));
    }

    void argConvertsRecordsAndNeverFails()
    {
        QVERIFY(Logic::arg(Point {7, "p"}) == JSONValue(JSONValue::Object {{"x", 7}, {"label", "p"}}));
        // A record that cannot be converted becomes null instead of throwing, whether toJson
        // throws or a number has no JSON form.
        QVERIFY(Logic::arg(Unwritable {}).isNull());
        QVERIFY(Logic::arg(Boundless {}).isNull());
    }

    void theBundledScriptAnswersPing()
    {
        // Uses the shared instance with its real script. Ping answers with its argument list, so a
        // nested list and a null must both come back intact.
        QCOMPARE(Logic::shared().raw("ping", {JSONValue::strings({"a", "b"}), nullptr}), QByteArray(R"([["a","b"],null])"));
    }
};

IVRA_TEST(TestLogic)
#include "tst_logic.moc"
