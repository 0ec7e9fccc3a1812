// The slide renderer on one busy slide of 50 elements (text boxes with bullets and marks, tables,
// rectangles and ellipses with outlines, lines, and pictures contained and covering), drawn into
// an image at full size (1600×900) and at the size of a rail thumbnail (170 wide). Prints the
// time per render (p50, p99, max; the aim is a p99 under 8 ms), the p50 and p99 of the rendering
// thread's CPU time per render (Qt may hand parts of a picture's scaling to its pool threads), and a checksum of the pixels of
// the last render of each size, so that runs of different builds can be seen to do equal work.
//   cmake --build build-rel --target bench_show_render && build-rel/benchmarks/bench_show_render [renders]
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTextStream>
#include <algorithm>

#include "BenchSupport.h"
#include "show/ShowLogic.h"
#include "show/SlideRenderer.h"
#include "support/ThreadCpu.h"

using Bench::percentile;

namespace {

constexpr int elementCount = 50;

ShowParagraph paragraph(const QString &text, bool bullet, const QStringList &marks = {})
{
    return ShowParagraph {{ShowRun {text, marks}}, bullet};
}

// Every fifth element of each kind, on a grid of 10 × 5 cells across the slide.
ShowElement element(int index)
{
    ShowElement e;
    e.id = QStringLiteral("e%1").arg(index);
    e.x = (index % 10) * 160 + 5;
    e.y = (index / 10) * 180 + 5;
    e.w = 150;
    e.h = 170;
    switch (index % 5) {
    case 0:
        e.type = QStringLiteral("text");
        e.fontSize = 18;
        e.font = index % 10 ? QStringLiteral("body") : QStringLiteral("heading");
        e.align = index % 3 ? QStringLiteral("left") : QStringLiteral("center");
        e.paragraphs = {paragraph(QStringLiteral("Revenue grew over the quarter %1").arg(index), true),
                        paragraph(QStringLiteral("Two new markets"), true, {QStringLiteral("bold")}),
                        paragraph(QString(), false),
                        paragraph(QStringLiteral("Hiring plan"), false, {QStringLiteral("italic"), QStringLiteral("underline")})};
        break;
    case 1:
        e.type = QStringLiteral("table");
        e.fontSize = 14;
        e.rows = {{"Region", "Q1", "Q2"}, {"North", "1,200", "1,450"}, {"South", "980", "1,010"}, {"West", "", "77"}};
        break;
    case 2:
        e.type = QStringLiteral("shape");
        e.shape = index % 2 ? QStringLiteral("rect") : QStringLiteral("ellipse");
        e.fill = QStringLiteral("accent");
        e.stroke = QStringLiteral("text");
        e.strokeWidth = 6;
        break;
    case 3:
        e.type = QStringLiteral("shape");
        e.shape = QStringLiteral("line");
        e.stroke = QStringLiteral("secondary");
        e.strokeWidth = 8;
        e.flip = index % 2;
        break;
    default:
        e.type = QStringLiteral("image");
        e.imageId = QStringLiteral("photo");
        e.fit = index % 2 ? QStringLiteral("cover") : QStringLiteral("contain");
        break;
    }
    return e;
}

QImage photo()
{
    QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 1200, 800);
    gradient.setColorAt(0, Qt::darkCyan);
    gradient.setColorAt(1, Qt::yellow);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(Qt::black, 12));
    painter.drawEllipse(QRect(300, 150, 600, 500));
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int renders = std::max(200, argc > 1 ? QByteArray(argv[1]).toInt() : 300);

    ShowSlide slide {QStringLiteral("busy"), QStringLiteral("blank"), QStringLiteral("background"), {}, QString()};
    for (int i = 0; i < elementCount; ++i)
        slide.elements.append(element(i));
    const ShowColors colors = ShowLogic::shared().colors({QStringLiteral("aurora"), std::nullopt});
    const ShowImages::State picture {ShowImages::State::Kind::ready, photo()};
    const SlideRenderer::ImageLookup lookup = [&picture](const QString &) { return std::optional(picture); };

    QTextStream out(stdout);
    out << "one slide of " << elementCount << " elements, " << renders << " renders each (after 20 to warm up)\n";
    out << qSetFieldWidth(12) << Qt::left << "size" << qSetFieldWidth(9) << Qt::right << "p50 ms" << "p99 ms"
        << "max ms" << "cpu p50" << "cpu p99" << qSetFieldWidth(0) << "  checksum\n";
    for (const int width : {1600, 170}) {
        const QSize size(width, (width * 9 + 15) / 16);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        QList<double> times;
        QList<double> cpu;
        for (int i = -20; i < renders; ++i) {
            image.fill(Qt::transparent);
            QElapsedTimer timer;
            const double cpuStart = TestSupport::threadCpuMs();
            timer.start();
            {
                QPainter painter(&image);
                SlideRenderer::draw(painter, slide, colors, false, lookup, QRectF(0, 0, width, width * 9.0 / 16.0));
            }
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            if (i >= 0) {
                times.append(ms);
                cpu.append(TestSupport::threadCpuMs() - cpuStart);
            }
        }
        const quint16 checksum = qChecksum(QByteArrayView(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()));
        out << qSetFieldWidth(12) << Qt::left << QStringLiteral("%1x%2").arg(size.width()).arg(size.height())
            << qSetFieldWidth(9) << Qt::right << qSetRealNumberPrecision(3) << Qt::fixed << percentile(times, 0.5)
            << percentile(times, 0.99) << *std::max_element(times.cbegin(), times.cend()) << percentile(cpu, 0.5)
            << percentile(cpu, 0.99) << qSetFieldWidth(0) << "  "
            << QString::number(checksum, 16) << "\n";
    }
    return 0;
}
