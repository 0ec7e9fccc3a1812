// The slide renderer, by its geometry and by the pixels it paints at 1600×900 (and scaled), in
// the compiled-in fonts: the slide's scale and clip, text lines at their fixed heights with the
// empty paragraph, the hanging bullet and the bottom-aligned overflow, placeholders only while
// editing, a table's header fill and stretched rows, pictures contained or covering and the
// states of a picture, shapes and lines.
#include <QPainter>
#include <QTest>

#include "show/SlideRenderer.h"
#include "support/TestMain.h"

namespace {

using Kind = ShowImages::State::Kind;

const QColor paper(255, 255, 255);
const QColor ink(0, 0, 0);
const QColor surface(0xdd, 0xee, 0xff);
const QColor grey(0x80, 0x80, 0x80);
const QColor red(255, 0, 0);
const QColor green(0, 255, 0);

ShowColors plainColors()
{
    return {QStringLiteral("Test"), QStringLiteral("#ffffff"), QStringLiteral("#ddeeff"), QStringLiteral("#000000"),
            QStringLiteral("#808080"), QStringLiteral("#ff0000"), QStringLiteral("#00ff00"), QStringLiteral("display")};
}

ShowElement element(const QString &type, qint64 x, qint64 y, qint64 w, qint64 h)
{
    ShowElement made;
    made.id = QStringLiteral("e");
    made.type = type;
    made.x = x;
    made.y = y;
    made.w = w;
    made.h = h;
    return made;
}

ShowElement textBox(qint64 x, qint64 y, qint64 w, qint64 h, const QStringList &paragraphs, qint64 size = 50)
{
    ShowElement box = element(QStringLiteral("text"), x, y, w, h);
    box.fontSize = size;
    box.paragraphs.clear();
    for (const QString &text : paragraphs)
        box.paragraphs.append(ShowParagraph {text.isEmpty() ? QList<ShowRun>() : QList<ShowRun> {ShowRun {text, {}}}, false});
    return box;
}

ShowSlide slideOf(const QList<ShowElement> &elements, const QString &background = QStringLiteral("background"))
{
    return {QStringLiteral("s"), QStringLiteral("blank"), background, elements, QString()};
}

QImage render(const ShowSlide &slide, bool editing = false, const SlideRenderer::ImageLookup &lookup = {},
              QSize size = {1600, 900}, qreal width = 1600)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    SlideRenderer::draw(painter, slide, plainColors(), editing, lookup, QRectF(0, 0, width, width * 9 / 16));
    painter.end();
    return image;
}

// The rows of `area` (top to bottom) in which some pixel is not `background`.
QList<int> inkRows(const QImage &image, const QRect &area, const QColor &background = paper)
{
    QList<int> rows;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) != background) {
                rows.append(y);
                break;
            }
    return rows;
}

bool anyInk(const QImage &image, const QRect &area, const QColor &background = paper)
{
    return !inkRows(image, area, background).isEmpty();
}

std::optional<ShowImages::State> ready(const QImage &image)
{
    return ShowImages::State {Kind::ready, image};
}

} // namespace

class TestSlideRenderer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rowHeights_data()
    {
        QTest::addColumn<QList<qreal>>("natural");
        QTest::addColumn<qreal>("box");
        QTest::addColumn<QList<qreal>>("heights");
        QTest::newRow("stretched twice") << QList<qreal> {100, 150, 50} << qreal(600) << QList<qreal> {200, 300, 100};
        QTest::newRow("exactly the box") << QList<qreal> {100, 200} << qreal(300) << QList<qreal> {100, 200};
        QTest::newRow("taller than the box") << QList<qreal> {100, 100, 100} << qreal(200) << QList<qreal> {100, 100, 100};
        QTest::newRow("no rows") << QList<qreal> {} << qreal(200) << QList<qreal> {};
    }
    void rowHeights()
    {
        QFETCH(QList<qreal>, natural);
        QFETCH(qreal, box);
        QFETCH(QList<qreal>, heights);
        QCOMPARE(SlideRenderer::rowHeights(natural, box), heights);
    }

    void imageRect_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<bool>("cover");
        QTest::addColumn<QRectF>("rect");
        const QSizeF wide(200, 100);
        QTest::newRow("wide, contained") << wide << false << QRectF(100, 150, 200, 100);
        QTest::newRow("wide, covering") << wide << true << QRectF(0, 100, 400, 200);
        QTest::newRow("tall, contained") << QSizeF(50, 400) << false << QRectF(187.5, 100, 25, 200);
        QTest::newRow("tall, covering") << QSizeF(50, 400) << true << QRectF(100, -600, 200, 1600);
        QTest::newRow("no area") << QSizeF(0, 100) << true << QRectF();
    }
    void imageRect()
    {
        QFETCH(QSizeF, size);
        QFETCH(bool, cover);
        QFETCH(QRectF, rect);
        QCOMPARE(SlideRenderer::imageRect(size, QRectF(100, 100, 200, 200), cover), rect);
    }

    void strokeRect_data()
    {
        QTest::addColumn<QRectF>("box");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<QRectF>("rect");
        QTest::newRow("no outline") << QRectF(10, 10, 100, 50) << qreal(0) << QRectF(10, 10, 100, 50);
        QTest::newRow("half the width in") << QRectF(10, 10, 100, 50) << qreal(6) << QRectF(13, 13, 94, 44);
        QTest::newRow("wider than the box") << QRectF(0, 0, 30, 100) << qreal(40) << QRectF(15, 20, 0, 60);
    }
    void strokeRect()
    {
        QFETCH(QRectF, box);
        QFETCH(qreal, width);
        QFETCH(QRectF, rect);
        QCOMPARE(SlideRenderer::strokeRect(box, width), rect);
    }

    void textOffset_data()
    {
        QTest::addColumn<QString>("valign");
        QTest::addColumn<qreal>("textHeight");
        QTest::addColumn<qreal>("offset");
        QTest::newRow("top") << "top" << qreal(60) << qreal(0);
        QTest::newRow("middle") << "middle" << qreal(60) << qreal(20);
        QTest::newRow("bottom") << "bottom" << qreal(60) << qreal(40);
        QTest::newRow("bottom, taller") << "bottom" << qreal(180) << qreal(-80);
        QTest::newRow("unknown") << "baseline" << qreal(60) << qreal(0);
    }
    void textOffset()
    {
        QFETCH(QString, valign);
        QFETCH(qreal, textHeight);
        QFETCH(qreal, offset);
        QCOMPARE(SlideRenderer::textOffset(valign, 100, textHeight), offset);
    }

    // A target 320 wide scales the slide by 0.2: the background covers 320×180 and nothing else,
    // and an element at x 1600 lies on the right edge, clipped away. A background that names no
    // role is the theme's background.
    void theSlideIsScaledIntoItsTarget()
    {
        ShowElement centre = element(QStringLiteral("shape"), 800, 450, 10, 10);
        ShowElement outside = element(QStringLiteral("shape"), 1600, 0, 100, 900);
        const QImage image = render(slideOf({centre, outside}, QStringLiteral("secondary")), false, {}, {400, 300}, 320);
        QCOMPARE(image.pixelColor(0, 0), green);
        QCOMPARE(image.pixelColor(319, 179), green);
        QCOMPARE(image.pixelColor(160, 90), red);
        QCOMPARE(image.pixelColor(320, 10).alpha(), 0);
        QCOMPARE(image.pixelColor(10, 180).alpha(), 0);

        QCOMPARE(render(slideOf({}, QStringLiteral("none"))).pixelColor(5, 5), paper);
    }

    // Lines are 1.2 × the font size apart with their glyphs inside them; an empty paragraph keeps
    // its line; text never paints outside its box.
    void textSitsInFixedLines()
    {
        const QImage image = render(slideOf({textBox(100, 100, 1400, 700, {"Hxg", "", "Hxg"})}));
        const QList<int> rows = inkRows(image, QRect(100, 0, 1400, 900));
        QVERIFY(!rows.isEmpty());
        const auto within = [&rows](int top, int bottom) {
            return std::count_if(rows.cbegin(), rows.cend(), [=](int y) { return y >= top && y < bottom; });
        };
        QVERIFY(within(100, 160) > 25);
        QCOMPARE(within(160, 220), 0);
        QVERIFY(within(220, 280) > 25);
        QCOMPARE(qsizetype(within(100, 280)), rows.size());
        // The glyphs are centred in their line: as much room above the capitals as below the descender.
        QVERIFY(rows.first() > 100 && rows.first() - 100 < 20);

        ShowElement bottom = textBox(100, 400, 1400, 60, {"One", "Two", "Three"});
        bottom.valign = QStringLiteral("bottom");
        const QImage clipped = render(slideOf({bottom}));
        const QList<int> shown = inkRows(clipped, QRect(0, 0, 1600, 900));
        QVERIFY(!shown.isEmpty());
        QVERIFY(shown.first() >= 400 && shown.last() < 460);
        // What shows is the last paragraph, where it would stand alone in the box.
        QCOMPARE(clipped, render(slideOf({textBox(100, 400, 1400, 60, {"Three"})})));
    }

    // Aligned left, a bullet hangs before its text, and the wrapped lines start where the text
    // of the first does, one line height in; centred, it leads the text.
    void aBulletHangsItsWrappedLines()
    {
        ShowElement box = textBox(100, 100, 500, 300, {"Revenue grew well over the whole quarter"});
        box.paragraphs[0].bullet = true;
        const QImage image = render(slideOf({box}));
        const int line = 60;
        QVERIFY(anyInk(image, QRect(100, 100, line - 10, line)));                // the bullet
        QVERIFY(anyInk(image, QRect(100 + line, 100, 400, line)));              // the first line's text
        QVERIFY(!anyInk(image, QRect(100, 100 + line, line - 2, line)));        // the hang
        QVERIFY(anyInk(image, QRect(100 + line, 100 + line, 400, line)));       // the wrapped text

        box.align = QStringLiteral("center");
        box.paragraphs = {ShowParagraph {{ShowRun {QStringLiteral("Hi"), {}}}, true}};
        const QImage centred = render(slideOf({box}));
        const QList<int> columns = inkRows(centred.transformed(QTransform().rotate(90)), QRect(0, 0, 900, 1600));
        // "• Hi" centred between one line height in and the right edge.
        const int middle = (columns.first() + columns.last()) / 2;
        QVERIFY2(qAbs(middle - (100 + line + (500 - line) / 2)) < 6, qPrintable(QString::number(middle)));
    }

    void placeholdersShowOnlyWhileEditing_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::newRow("editing") << true;
        QTest::newRow("viewing") << false;
    }
    void placeholdersShowOnlyWhileEditing()
    {
        QFETCH(bool, editing);
        ShowElement empty = textBox(100, 100, 600, 100, {""});
        empty.placeholder = QStringLiteral("Click to add text");
        ShowElement spot = element(QStringLiteral("image"), 800, 100, 400, 300);
        const QImage image = render(slideOf({empty, spot}), editing);
        QCOMPARE(anyInk(image, QRect(100, 100, 600, 100)), editing);
        QCOMPARE(image.pixelColor(801, 300) == grey, editing);  // the dashed outline
        QCOMPARE(anyInk(image, QRect(900, 200, 200, 100)), editing);  // its message

        // A box with text never shows its placeholder.
        ShowElement written = textBox(100, 100, 600, 100, {"Hi"});
        written.placeholder = QStringLiteral("Click to add text");
        QVERIFY(!anyInk(render(slideOf({written}), editing), QRect(200, 100, 500, 100)));
    }

    // Three rows of one line (30 + 18 each) in a box twice as tall are 96 high each, the first
    // filled with the surface colour only when the table has a header.
    void aTableFillsItsBoxAndItsHeader_data()
    {
        QTest::addColumn<bool>("header");
        QTest::newRow("header") << true;
        QTest::newRow("no header") << false;
    }
    void aTableFillsItsBoxAndItsHeader()
    {
        QFETCH(bool, header);
        ShowElement table = element(QStringLiteral("table"), 100, 100, 600, 288);
        table.fontSize = 20;
        table.header = header;
        table.rows = {{"a", "b"}, {"c", "d"}, {"e", "f"}};
        const QImage image = render(slideOf({table}));
        QCOMPARE(image.pixelColor(650, 180), header ? surface : paper);
        QCOMPARE(image.pixelColor(650, 230), paper);
        for (const int y : {100, 196, 292, 388}) {
            QCOMPARE(image.pixelColor(650, y), grey);
            QCOMPARE(image.pixelColor(650, y + 3) != grey, true);
        }
        QCOMPARE(image.pixelColor(400, 250), grey);  // the middle column line
        QCOMPARE(image.pixelColor(650, 392), paper);
        QVERIFY(anyInk(image, QRect(110, 105, 80, 40), header ? surface : paper));  // "a" in its cell
    }

    void picturesAreContainedOrCovering_data()
    {
        QTest::addColumn<QString>("fit");
        QTest::newRow("contain") << "contain";
        QTest::newRow("cover") << "cover";
    }
    void picturesAreContainedOrCovering()
    {
        QFETCH(QString, fit);
        QImage picture(200, 100, QImage::Format_ARGB32);
        picture.fill(red);
        ShowElement image = element(QStringLiteral("image"), 100, 100, 200, 200);
        image.imageId = QStringLiteral("p");
        image.fit = fit;
        const QImage drawn = render(slideOf({image}), false, [&](const QString &) { return ready(picture); });
        const bool cover = fit == QLatin1String("cover");
        QCOMPARE(drawn.pixelColor(200, 200), red);
        QCOMPARE(drawn.pixelColor(102, 110), cover ? red : paper);
        QCOMPARE(drawn.pixelColor(298, 290), cover ? red : paper);
        QCOMPARE(drawn.pixelColor(102, 160), red);
        // Cropped by the box either way.
        QCOMPARE(drawn.pixelColor(90, 200), paper);
        QCOMPARE(drawn.pixelColor(310, 200), paper);
    }

    void aPictureShowsItsState_data()
    {
        QTest::addColumn<int>("kind");  // -1: no entry
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<bool>("message");
        QTest::newRow("no entry") << -1 << QImage() << false;
        QTest::newRow("loading") << int(Kind::loading) << QImage() << false;
        QTest::newRow("failed") << int(Kind::failed) << QImage() << true;
        QTest::newRow("no area") << int(Kind::ready) << QImage() << false;
    }
    void aPictureShowsItsState()
    {
        QFETCH(int, kind);
        QFETCH(QImage, picture);
        QFETCH(bool, message);
        ShowElement image = element(QStringLiteral("image"), 100, 100, 600, 300);
        image.imageId = QStringLiteral("p");
        QString asked;
        const QImage drawn = render(slideOf({image}), true, [&](const QString &id) {
            asked = id;
            return kind < 0 ? std::nullopt : std::optional<ShowImages::State>(ShowImages::State {Kind(kind), picture});
        });
        QCOMPARE(asked, QStringLiteral("p"));
        const QList<int> rows = inkRows(drawn, QRect(0, 0, 1600, 900));
        QCOMPARE(!rows.isEmpty(), message);
        if (message)  // centred on the box
            QVERIFY(qAbs((rows.first() + rows.last()) / 2 - 250) < 4);
    }

    // Without an outline a shape's fill reaches its edges; a line runs corner to corner, from the
    // bottom left when flipped, and is never filled.
    void shapesAndLines()
    {
        ShowElement rect = element(QStringLiteral("shape"), 100, 100, 200, 100);
        ShowElement framed = element(QStringLiteral("shape"), 400, 100, 200, 100);
        framed.stroke = QStringLiteral("text");
        framed.strokeWidth = 10;
        ShowElement line = element(QStringLiteral("shape"), 700, 100, 200, 200);
        line.shape = QStringLiteral("line");
        line.stroke = QStringLiteral("secondary");
        line.strokeWidth = 10;
        line.flip = true;
        ShowElement ghost = element(QStringLiteral("shape"), 1000, 100, 200, 100);
        ghost.fill = QStringLiteral("none");
        ghost.stroke = QStringLiteral("none");
        ghost.strokeWidth = 10;
        const QImage image = render(slideOf({rect, framed, line, ghost}));
        QCOMPARE(image.pixelColor(100, 100), red);
        QCOMPARE(image.pixelColor(299, 199), red);
        QCOMPARE(image.pixelColor(300, 150), paper);
        QCOMPARE(image.pixelColor(401, 150), ink);
        QCOMPARE(image.pixelColor(409, 150), ink);
        QCOMPARE(image.pixelColor(411, 150), red);
        QCOMPARE(image.pixelColor(399, 150), paper);
        QCOMPARE(image.pixelColor(705, 295), green);
        QCOMPARE(image.pixelColor(895, 105), green);
        QCOMPARE(image.pixelColor(710, 110), paper);
        QCOMPARE(image.pixelColor(760, 260), paper);
        QVERIFY(!anyInk(image, QRect(1000, 100, 200, 100)));
    }
};

IVRA_TEST(TestSlideRenderer)
#include "tst_sliderenderer.moc"
