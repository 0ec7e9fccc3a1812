// The text editor on a document of about 1,000,000 bytes (5,000 blocks of every type): the time
// from making the editing model to the first frame in which the block list is painted, and the
// time from a key press in a paragraph to the repaint of its block, offscreen with fixed fonts at
// 1280 by 800. Prints the medians and the worst of the opens and the 99th percentile of the keys;
// the aims are under 500 ms and under 16 ms.
//   cmake --build build-rel --target bench_writereditor && build-rel/benchmarks/bench_writereditor [--runs N]
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextStream>
#include <algorithm>

#include "service/APIClient.h"
#include "support/FakeTransport.h"
#include "writer/WriterEditorList.h"
#include "writer/WriterEditorModel.h"
#include "writer/WriterEditorRow.h"
#include "writer/WriterEditorView.h"
#include "writer/WriterImages.h"
#include "writer/WriterSaveBody.h"
#include "writer/WriterTextView.h"

namespace {

class PaintWatch : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

template <typename Done>
bool runUntil(Done done)
{
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.hasExpired(10000))
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

WriterRun benchRun(const QString &text, QStringList marks = {})
{
    return WriterRun {text, std::move(marks), std::nullopt};
}

QList<WriterBlock> benchDocument()
{
    const QString words = QStringLiteral("A sentence of an ordinary working document, long enough to wrap. ");
    QList<WriterBlock> blocks;
    for (int i = 0; i < 5000; ++i) {
        WriterBlock block;
        block.id = QStringLiteral("b%1").arg(i, 5, 10, QLatin1Char('0'));
        switch (i % 20) {
        case 0:
            block.type = QStringLiteral("heading");
            block.level = 1 + (i / 20) % 3;
            block.runs = QList<WriterRun> {benchRun(QStringLiteral("Section %1").arg(i / 20))};
            break;
        case 7:
            block.type = QStringLiteral("code");
            block.text = QStringLiteral("for (int k = 0; k < %1; ++k)\n    total += k;\n").repeated(3).arg(i);
            break;
        case 11:
            block.type = QStringLiteral("divider");
            break;
        case 15:
            block.type = QStringLiteral("image");
            block.imageId = QStringLiteral("img%1").arg(i);
            block.alt = QStringLiteral("A picture");
            break;
        default:
            block.type = i % 20 < 4 ? QStringLiteral("bullet") : i % 20 < 6 ? QStringLiteral("numbered")
                       : i % 20 == 9 ? QStringLiteral("quote") : QStringLiteral("paragraph");
            block.runs = QList<WriterRun> {benchRun(words), benchRun(QStringLiteral("bold words"), {"bold"}),
                                           benchRun(words.repeated(1))};
        }
        blocks.append(block);
    }
    return blocks;
}

double percentile(QList<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[std::min<qsizetype>(values.size() - 1, qsizetype(p * values.size()))];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    int runs = 5;
    const QStringList arguments = QApplication::arguments();
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--runs")); at >= 0 && at + 1 < arguments.size())
        runs = arguments[at + 1].toInt();

    const QList<WriterBlock> blocks = benchDocument();
    QTextStream out(stdout);
    out << "document: " << blocks.size() << " blocks, " << WriterJSON::blocks(blocks).size() << " bytes\n";
    out.flush();
    auto transport = std::make_shared<FakeTransport>();
    APIClient api {QUrl(QStringLiteral("https://api.test/api/v1")), transport};
    WriterImages images {api, QStringLiteral("doc")};
    QWidget window;
    window.resize(1280, 800);
    window.show();

    QList<double> opens;
    QList<double> keys;
    for (int round = 0; round <= runs; ++round) {
        QElapsedTimer clock;
        clock.start();
        auto *model = new WriterEditorModel(QStringLiteral("Bench"), blocks, nullptr, &window);
        auto *view = new WriterEditorView(model, &images, &window);
        view->setGeometry(window.rect());
        PaintWatch watch;
        view->list()->widget()->installEventFilter(&watch);
        view->show();
        if (!runUntil([&] { return watch.painted; })) {
            out << "the list was never painted\n";
            return 1;
        }
        // The first round warms the caches and the logic script up.
        if (round > 0)
            opens.append(clock.nsecsElapsed() / 1e6);

        WriterTextView *text = view->list()->row(QStringLiteral("b00001"))->textView();
        text->placeCaret(10, 10);
        for (int press = 0; round > 0 && press < 200; ++press) {
            PaintWatch keyWatch;
            text->viewport()->installEventFilter(&keyWatch);
            QElapsedTimer keyClock;
            keyClock.start();
            QKeyEvent down(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QApplication::sendEvent(text, &down);
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QApplication::sendEvent(text, &up);
            if (!runUntil([&] { return keyWatch.painted; })) {
                out << "the block was never repainted\n";
                return 1;
            }
            keys.append(keyClock.nsecsElapsed() / 1e6);
        }
        delete view;
        delete model;
    }
    out << "open to first paint: median " << percentile(opens, 0.5) << " ms, worst " << percentile(opens, 1)
        << " ms (aim 500)\n";
    out << "key to repaint: median " << percentile(keys, 0.5) << " ms, p99 " << percentile(keys, 0.99)
        << " ms (aim 16)\n";
    return 0;
}
