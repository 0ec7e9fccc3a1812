// The presentation operations of the logic script: ShowLogic's arguments, fresh ids, colour
// cache and fallbacks over a scripted engine, and the five operations through the bundled script.
#include <QTest>

#include "ShowRig.h"
#include "support/TestMain.h"

using namespace ShowTests;

namespace {

// The maker keeps a reference to the caller's int, so that int must outlive it. It counts up
// before use: starting from 0 the first id is "id1", and afterwards the int holds how many ids
// were handed out.
ShowLogic::IdMaker counter(int &next)
{
    return [&next] { return QStringLiteral("id%1").arg(++next); };
}

} // namespace

// Apart from the last test, each one scripts replies by operation name with answer() and reads
// what was asked with calls(), which also empties the record.
class TestShowLogic : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void coloursAreAskedOncePerTheme()
    {
        Logic logic(scriptedEngine);
        ShowLogic show(logic);
        const QByteArray colours =
            R"({"name":"Ember","background":"#fff8f1","surface":"#fde8d7","text":"#2b1408","muted":"#7a5442","accent":"#c2410c","secondary":"#b91c1c","headingFont":"heading"})";
        answer(logic, "themeColors", colours);
        const ShowTheme plain {"ember", std::nullopt};
        const ShowTheme branded {"ember", QStringLiteral("#123456")};
        QCOMPARE(show.colors(plain).name, QStringLiteral("Ember"));
        show.colors(branded);
        show.colors(plain);
        show.colors(branded);
        // Four lookups over two distinct themes leave two calls, so the cache key covers the brand
        // colour as well as the theme id.
        const QJsonArray asked = calls(logic);
        QCOMPARE(asked.size(), 2);
        // Index 1 of a recorded call is its argument list; the theme object is the first argument.
        QCOMPARE(asked[1].toArray()[1].toArray()[0].toObject(), (QJsonObject {{"id", "ember"}, {"brandColor", "#123456"}}));
    }

    void failedColoursFallBackAndStayCached()
    {
        Logic logic(scriptedEngine);
        ShowLogic show(logic);
        const ShowTheme branded {"dusk", QStringLiteral("#123456")};
        // No reply is scripted yet, so the lookup fails and the fallback takes the brand colour as
        // its accent.
        QCOMPARE(show.colors(branded).accent, QStringLiteral("#123456"));
        // The fallback does not depend on the theme id: "dusk" and "x" give equal colours.
        QCOMPARE(show.colors(ShowTheme {"dusk", std::nullopt}), ShowLogic::fallbackColors({"x", std::nullopt}));
        QCOMPARE(ShowLogic::fallbackColors({"x", std::nullopt}).accent, QStringLiteral("#0369a1"));
        // Drops the calls made so far, so that the check at the end sees later ones alone.
        calls(logic);
        answer(logic, "themeColors", R"({"name":"late"})");
        QCOMPARE(show.colors(branded).accent, QStringLiteral("#123456"));
        // The script has a reply by now, but the empty record shows that the failed lookup was
        // cached and not tried again.
        QVERIFY(calls(logic).isEmpty());
    }

    void newSlidesAndCopiesGetTheCallersIds()
    {
        Logic logic(scriptedEngine);
        ShowLogic show(logic);
        answer(logic, "layoutSlide", ShowJSON::bytes(ShowJSON::slide(slide("t", {box("t1"), box("t2")}))));
        answer(logic, "copySlide", ShowJSON::bytes(ShowJSON::slide(slide("s", {box("a"), box("b")}))));
        // Both operations draw on this one number, so the ids run on from the first slide to the
        // copy.
        int next = 0;
        const std::optional<ShowSlide> made = show.layoutSlide(QStringLiteral("two-columns"), counter(next));
        // The order in which ids are taken is fixed here: a new slide numbers its elements first
        // and itself last (id1, id2, id3), a copy numbers itself first (id4, then id5 and id6).
        QCOMPARE(made->elements[0].id, QStringLiteral("id1"));
        QCOMPARE(made->elements[1].id, QStringLiteral("id2"));
        QCOMPARE(made->id, QStringLiteral("id3"));
        const std::optional<ShowSlide> copy = show.copySlide(slide("s", {box("a"), box("b")}), counter(next));
        QCOMPARE(copy->id, QStringLiteral("id4"));
        QCOMPARE(copy->elements[0].id, QStringLiteral("id5"));
        QCOMPARE(copy->elements[1].id, QStringLiteral("id6"));
        const QJsonArray asked = calls(logic);
        // The script is given the fixed id "t", not one of the caller's; the fresh ids replace the
        // script's once it has answered.
        QCOMPARE(asked[0].toArray()[1].toArray(), (QJsonArray {"two-columns", "t"}));
        QCOMPARE(asked[1].toArray()[1].toArray()[0].toObject()["id"], QJsonValue("s"));

        answer(logic, "layoutSlide", "null");
        answer(logic, "copySlide", std::nullopt);
        QVERIFY(!show.layoutSlide(QStringLiteral("title"), counter(next)));
        QVERIFY(!show.copySlide(slide("s"), counter(next)));
        // Neither a null reply nor a failed call uses up an id.
        QCOMPARE(next, 6);
    }

    void fitAndContrastFallBack_data()
    {
        // An empty optional makes the scripted operation fail; a filled one is the raw text it
        // returns.
        QTest::addColumn<std::optional<QByteArray>>("reply");
        QTest::addColumn<bool>("usable");
        QTest::newRow("throws") << std::optional<QByteArray>() << false;
        QTest::newRow("null") << std::optional<QByteArray>("null") << false;
        QTest::newRow("not json") << std::optional<QByteArray>("{") << false;
        QTest::newRow("wrong shape") << std::optional<QByteArray>(R"({"x":1})") << false;
        QTest::newRow("an element") << std::optional<QByteArray>(R"({"id":"other","type":"text","x":0,"y":0,"w":16,"h":16})") << true;
    }
    void fitAndContrastFallBack()
    {
        QFETCH(std::optional<QByteArray>, reply);
        QFETCH(bool, usable);
        Logic logic(scriptedEngine);
        ShowLogic show(logic);
        answer(logic, "fitBox", reply);
        // The same reply serves as the ratio too. None of the rows is a number, so contrast() is
        // empty even where the element is usable.
        answer(logic, "contrastRatio", reply);
        const ShowElement given = box("e1", -5, -5, 2, 2);
        const ShowElement fitted = show.fit(given, QStringLiteral("size"));
        // The id stays the caller's, whatever the script answers.
        QCOMPARE(fitted, usable ? box("e1", 0, 0, 16, 16) : given);
        QVERIFY(!show.contrast(QStringLiteral("#000000"), QStringLiteral("#ffffff")));
        answer(logic, "contrastRatio", "4.5");
        // The same two colours now give a ratio, so the earlier failure was not remembered.
        QCOMPARE(show.contrast(QStringLiteral("#000000"), QStringLiteral("#ffffff")), 4.5);
    }

    // The bundled script behind the program's own host.
    void theBundledScriptAnswersEveryOperation()
    {
        ShowLogic &show = ShowLogic::shared();
        // "size" keeps the size and moves the box: 1500 + 400 passes the right edge at 1600, so x
        // becomes 1200, and y rises from -20 to 0.
        const ShowElement moved = show.fit(box("e1", 1500, -20, 400, 300), QStringLiteral("size"));
        QCOMPARE((QList<qint64> {moved.x, moved.y, moved.w, moved.h}), (QList<qint64> {1200, 0, 400, 300}));
        // "position" keeps the corner and shrinks the box: 1600 - 1400 leaves a width of 200, and
        // 900 - 700 a height of 200.
        const ShowElement resized = show.fit(box("e1", 1400, 700, 400, 300), QStringLiteral("position"));
        QCOMPARE((QList<qint64> {resized.x, resized.y, resized.w, resized.h}), (QList<qint64> {1400, 700, 200, 200}));

        int next = 0;
        const std::optional<ShowSlide> made = show.layoutSlide(QStringLiteral("title-content"), counter(next));
        QVERIFY(made);
        QCOMPARE(made->layout, QStringLiteral("title-content"));
        QCOMPARE(made->elements.size(), 2);
        QCOMPARE(made->id, QStringLiteral("id3"));
        // An unknown layout gives no slide and takes no id, which is why the copy below starts at
        // id4.
        QVERIFY(!show.layoutSlide(QStringLiteral("poster"), counter(next)));

        const ShowSlide original = slide("s", {box("a", 1, 2, 30, 40), imageSpot()});
        const std::optional<ShowSlide> copy = show.copySlide(original, counter(next));
        QVERIFY(copy);
        QCOMPARE(copy->id, QStringLiteral("id4"));
        QCOMPARE(copy->elements[0].x, 1);
        QCOMPARE(copy->elements[1].imageId, QStringLiteral("img"));

        const ShowColors midnight = show.colors({"midnight", std::nullopt});
        QCOMPARE(midnight.name, QStringLiteral("Midnight"));
        QCOMPARE(show.colors({"midnight", QStringLiteral("#abcdef")}).accent, QStringLiteral("#abcdef"));
        QCOMPARE(show.colors({"no-such-theme", std::nullopt}), ShowLogic::fallbackColors({"x", std::nullopt}));

        // Black on white has the highest ratio, 21 to 1. It is rounded because the result is a
        // floating-point number, and the capital letters show that the case of the hex digits does
        // not matter.
        QCOMPARE(qRound(*show.contrast(QStringLiteral("#000000"), QStringLiteral("#FFFFFF"))), 21);
        QVERIFY(*show.contrast(midnight.text, midnight.background) >= 7);
        // A colour name is not accepted in place of a hex value.
        QVERIFY(!show.contrast(QStringLiteral("red"), QStringLiteral("#ffffff")));
    }

private:
    static ShowElement imageSpot()
    {
        ShowElement spot = box("p", 10, 10, 300, 200, QStringLiteral("image"));
        spot.imageId = QStringLiteral("img");
        return spot;
    }
};

IVRA_TEST(TestShowLogic)
#include "tst_showlogic.moc"
