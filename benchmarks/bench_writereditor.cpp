// The word processor's editor on a document of about 1,000,000 bytes (some 5,000 blocks of every
// type): the time from the document's bytes to the first painted editor (decoding, the editing
// model, the editor view and the paint of the window), and the time from a key press in a block
// in the middle and at the end of the document to the repainted block, with the runs read back
// and normalised through the logic script on every key. Offscreen, 1280 by 900, after a warm-up
// round that leaves out start-up (the program, the logic script's first run). Prints p50 and p99;
// the aims are an open under 500 ms and a key under 16 ms at p99. The checksum covers the text of
// every block after typing, so that runs can be compared.
//   cmake --build build --target bench_writereditor && build/benchmarks/bench_writereditor [--keys N]
#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTextStream>
#include <algorithm>

#include "BenchSupport.h"
#include "service/APIClient.h"
#include "service/JSON.h"
#include "support/FakeTransport.h"
#include "viewkit/Theme.h"
#include "writer/Writer.h"
#include "writer/WriterEditorModel.h"
#include "writer/WriterEditorList.h"
#include "writer/WriterEditorRow.h"
#include "writer/WriterEditorView.h"
#include "writer/WriterImages.h"
#include "writer/WriterRecords.h"
#include "writer/WriterSaveBody.h"
#include "writer/WriterTextView.h"

using Bench::percentile;
using Bench::runUntil;
using Bench::PaintWatch;

namespace {

WriterRun benchRun(const QString &text, QStringList marks = {}, std::optional<QString> href = {})
{
    return WriterRun {text, std::move(marks), std::move(href)};
}

// Some 5,000 blocks of every type, about 1,000,000 bytes as saved.
QList<WriterBlock> benchBlocks()
{
    const QString words = QStringLiteral(
        "The quarterly plan keeps the launch on track while support, sales and the product team agree on "
        "what ships first and what waits for the next release. ");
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
        case 5: case 6: case 7:
            block.type = QStringLiteral("bullet");
            block.runs = QList<WriterRun> {benchRun(words.left(90)), benchRun(QStringLiteral("bold part"), {"bold"})};
            break;
        case 9: case 10:
            block.type = QStringLiteral("numbered");
            block.runs = QList<WriterRun> {benchRun(words.left(120))};
            break;
        case 12:
            block.type = QStringLiteral("quote");
            block.runs = QList<WriterRun> {benchRun(words)};
            break;
        case 14:
            block.type = QStringLiteral("code");
            block.text = QStringLiteral("for (const auto &item : items)\n    total += item.size();\nreturn total;");
            break;
        case 16:
            block.type = QStringLiteral("divider");
            break;
        case 18:
            if (i % 200 == 18) {
                block.type = QStringLiteral("image");
                block.imageId = QStringLiteral("img%1").arg(i);
                block.alt = QStringLiteral("A chart of the plan");
                break;
            }
            [[fallthrough]];
        default:
            block.type = QStringLiteral("paragraph");
            block.runs = QList<WriterRun> {benchRun(words.left(30)), benchRun(QStringLiteral("italic words "), {"italic"}),
                                           benchRun(QStringLiteral("a link"), {}, QStringLiteral("https://example.com")),
                                           benchRun(QStringLiteral(" and the rest of the sentence."))};
        }
        blocks.append(block);
    }
    return blocks;
}

QByteArray benchDocumentBytes(const QList<WriterBlock> &blocks)
{
    WriterDocument document;
    document.id = QStringLiteral("doc-bench");
    document.title = QStringLiteral("Benchmark");
    document.access = QStringLiteral("owner");
    document.updatedAt = QDateTime::currentDateTimeUtc();
    document.blocks = blocks;
    document.version = 1;
    return JSON::encode(document);
}

struct Opened {
    std::unique_ptr<WriterEditorModel> model;
    std::unique_ptr<WriterImages> images;
    std::unique_ptr<WriterEditorView> view;
    double ms = 0;
};

Opened openEditor(APIClient &api, const QByteArray &bytes)
{
    Opened opened;
    PaintWatch watch;
    QElapsedTimer clock;
    clock.start();
    const WriterDocument document = JSON::decode<WriterDocument>(bytes);
    opened.model = std::make_unique<WriterEditorModel>(document.title, document.blocks);
    opened.images = std::make_unique<WriterImages>(api, document.id);
    opened.view = std::make_unique<WriterEditorView>(opened.model.get(), opened.images.get());
    opened.view->resize(1280, 900);
    opened.view->list()->widget()->installEventFilter(&watch);
    opened.view->show();
    runUntil([&] { return watch.paints > 0; });
    opened.ms = clock.nsecsElapsed() / 1e6;
    opened.view->list()->widget()->removeEventFilter(&watch);
    return opened;
}

WriterTextView *liveView(const WriterEditorView &view, const QString &id)
{
    WriterEditorRow *row = view.list()->row(id);
    WriterTextView *text = row ? row->textView() : nullptr;
    return text && text->isVisible() ? text : nullptr;
}

// Key presses at the end of one block, each timed to the next paint of that block's view.
QList<double> typeInto(Opened &opened, const QString &id, int keys)
{
    opened.model->apply(WriterEditResult {opened.model->blocks(), WriterFocus {id, 0, std::nullopt}});
    WriterTextView *text = nullptr;
    runUntil([&] { return (text = liveView(*opened.view, id)) && text->hasFocus(); });
    if (!text)
        return {};
    QTextCursor cursor = text->textCursor();
    cursor.movePosition(QTextCursor::End);
    text->setTextCursor(cursor);
    PaintWatch watch;
    text->viewport()->installEventFilter(&watch);
    QList<double> times;
    for (int i = 0; i < keys; ++i) {
        const int before = watch.paints;
        const QChar letter = QLatin1Char(char('a' + i % 26));
        QElapsedTimer clock;
        clock.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + i % 26, Qt::NoModifier, QString(letter));
        QApplication::sendEvent(text, &press);
        runUntil([&] { return watch.paints > before; });
        times.append(clock.nsecsElapsed() / 1e6);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + i % 26, Qt::NoModifier, QString(letter));
        QApplication::sendEvent(text, &release);
    }
    text->viewport()->removeEventFilter(&watch);
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Theme::apply(Theme::Scheme::light);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    int keys = 300;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--keys")); at >= 0 && at + 1 < args.size())
        keys = args[at + 1].toInt();

    auto transport = std::make_shared<FakeTransport>();
    APIClient api(QUrl(QStringLiteral("http://127.0.0.1:9/api/v1")), transport);
    const QList<WriterBlock> blocks = benchBlocks();
    const QByteArray saved = WriterJSON::saveBody(1, QStringLiteral("Benchmark"), blocks);
    const QByteArray bytes = benchDocumentBytes(blocks);

    // Warm-up: the logic script's start and the first layout of every font.
    openEditor(api, bytes);
    QList<double> opens;
    for (int i = 0; i < 5; ++i)
        opens.append(openEditor(api, bytes).ms);

    Opened opened = openEditor(api, bytes);
    const QList<double> middle = typeInto(opened, blocks[2501].id, keys);
    const QList<double> end = typeInto(opened, blocks[4999].id, keys);

    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const WriterBlock &block : opened.model->blocks())
        hash.addData(block.plainText().toUtf8());

    QTextStream out(stdout);
    out << "document: " << blocks.size() << " blocks, " << saved.size() << " bytes saved\n";
    out << QStringLiteral("open to the first painted editor: p50 %1 ms, worst %2 ms (aim 500)\n")
               .arg(percentile(opens, 0.5), 0, 'f', 1).arg(percentile(opens, 1.0), 0, 'f', 1);
    out << QStringLiteral("key to repainted block, middle: p50 %1 ms, p99 %2 ms (aim 16 at p99), %3 keys\n")
               .arg(percentile(middle, 0.5), 0, 'f', 2).arg(percentile(middle, 0.99), 0, 'f', 2).arg(middle.size());
    out << QStringLiteral("key to repainted block, end:    p50 %1 ms, p99 %2 ms, %3 keys\n")
               .arg(percentile(end, 0.5), 0, 'f', 2).arg(percentile(end, 0.99), 0, 'f', 2).arg(end.size());
    out << "checksum: " << hash.result().toHex().left(16) << "\n";
    return middle.size() == keys && end.size() == keys ? 0 : 1;
}
