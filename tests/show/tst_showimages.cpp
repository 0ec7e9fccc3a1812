// Image upload and placement in the presentation editor over a fake server: the accepted types
// and the size limit checked before any request, the raw bytes sent with their type, and where
// the uploaded image goes when the slide, the target or the selection changed meanwhile.
#include <QTemporaryDir>
#include <QTest>

#include "ShowRig.h"
#include "show/ShowRules.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using namespace ShowTests;
using TestSupport::awaitTask;

namespace {

// Matches on the method and the end of the path, so the server part of the address does not
// matter. It serves both as the transport's hold filter and as a check on the request that was
// sent.
bool isUpload(const HTTPRequest &request)
{
    return request.method == "POST" && request.url.path().endsWith(QStringLiteral("/slides/presentations/d1/images"));
}

// Answers every upload with the image id "img-1".
void serveUploads(EditorRig &rig)
{
    // The reply is the same whatever the request asks for, so a wrong address would not fail here.
    // The tests check the request itself with isUpload, directly or as the hold filter.
    rig.transport->handler = [](const HTTPRequest &) { return FakeTransport::data(R"({"id":"img-1"})"); };
}

ShowElement imageSpot(const QString &id)
{
    return box(id, 10, 10, 300, 200, QStringLiteral("image"));
}

} // namespace

// QtTest runs each private slot as a test. A slot whose name ends in _data is not a test: it fills
// the table, and the slot of the same name then runs once per row, here with a fresh rig each
// time.
class TestShowImages : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;

    // A file of `size` bytes, the first ones "PNG".
    QString file(const QString &name, qint64 size = 3)
    {
        const QString path = m_folder.filePath(name);
        QFile out(path);
        // Opening for writing empties an existing file, so big.jpg can be written again by a later
        // row. The three bytes go in first and resize then pads the file with zeros; a size below
        // 3 would cut them. A failure ends the program, because QVERIFY cannot be used in a
        // function that returns a value.
        if (!out.open(QIODevice::WriteOnly) || out.write("PNG") != 3 || !out.resize(size))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private Q_SLOTS:
    void theFileIsCheckedBeforeAnyRequest_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QByteArray>("type");   // sent as; empty: refused
        QTest::addColumn<QString>("problem");
        // The files start with the same bytes in all rows, so the expected type follows the name
        // alone: "PNG" in a.jpeg is sent as image/jpeg.
        QTest::newRow("png in capitals") << "a.PNG" << qint64(3) << QByteArray("image/png") << QString();
        QTest::newRow("jpeg") << "a.jpeg" << qint64(3) << QByteArray("image/jpeg") << QString();
        QTest::newRow("webp") << "a.webp" << qint64(3) << QByteArray("image/webp") << QString();
        QTest::newRow("gif") << "a.gif" << qint64(3) << QByteArray() << ShowRules::imageTypeMessage();
        // A bare name that equals an accepted extension has no dot, and is refused like an unknown
        // type.
        QTest::newRow("no extension") << "png" << qint64(3) << QByteArray() << ShowRules::imageTypeMessage();
        // The limit is inclusive: a file of imageBytes is sent, one of imageBytes + 1 is refused.
        QTest::newRow("10 MB exactly") << "big.jpg" << ShowRules::imageBytes << QByteArray("image/jpeg") << QString();
        QTest::newRow("a byte more") << "big.jpg" << ShowRules::imageBytes + 1 << QByteArray() << ShowRules::imageSizeMessage();
    }
    void theFileIsCheckedBeforeAnyRequest()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(QByteArray, type);
        QFETCH(QString, problem);
        EditorRig rig;
        serveUploads(rig);
        const QString path = file(name, size);
        awaitTask(rig->upload(path));
        // The error is optional; value_or turns "no error" into the empty string that the accepted
        // rows expect.
        QCOMPARE(rig->uploadError().value_or(QString()), problem);
        QVERIFY(!rig->uploading());
        if (type.isEmpty()) {
            // A refusal leaves no trace but its message: nothing was requested and the deck has
            // nothing to save.
            QVERIFY(rig.transport->requests.isEmpty());
            QCOMPARE(rig->status(), ShowEditor::Status::saved);
            return;
        }
        QCOMPARE(rig.transport->requests.size(), 1);
        const HTTPRequest &sent = rig.transport->requests[0];
        QVERIFY(isUpload(sent));
        QVERIFY(sent.url.query().isEmpty());
        QCOMPARE(sent.header("Content-Type"), type);
        // The exact size together with the leading bytes shows that the file is the whole body,
        // without a multipart wrapper or an encoding around it.
        QCOMPARE(sent.body->size(), size);
        QVERIFY(sent.body->startsWith("PNG"));
    }

    void aNewImageIsCentredOnTheSlideAndSelected()
    {
        EditorRig rig;
        serveUploads(rig);
        // Holding the reply keeps the upload under way, so that the state in between can be
        // checked. The filter must be set before the upload starts.
        rig.transport->hold = isUpload;
        auto upload = rig->upload(file("a.png"));
        QVERIFY(rig->uploading());
        QVERIFY(!rig->uploadTarget());
        // QTRY_COMPARE runs the event loop until the request has reached the transport; release()
        // comes after that, when there is a reply to let go.
        QTRY_COMPARE(rig.transport->held(), 1);
        rig.transport->release();
        awaitTask(std::move(upload));
        QVERIFY(!rig->uploading());
        const ShowElement image = rig->deck().slides[0].elements.value(0);
        ShowElement expected;  // the shared defaults, then the image's own fields
        expected.id = QStringLiteral("n1");
        expected.x = 400;
        expected.y = 175;
        expected.w = 800;
        expected.h = 550;
        expected.type = QStringLiteral("image");
        expected.imageId = QStringLiteral("img-1");
        QCOMPARE(image, expected);
        // The centre worked out from the fields: 400 + 800 / 2 = 800 and 175 + 550 / 2 = 450.
        QCOMPARE(image.x + image.w / 2, 800);
        QCOMPARE(image.y + image.h / 2, 450);
        QCOMPARE(rig->selected(), QStringLiteral("n1"));
        QCOMPARE(rig->status(), ShowEditor::Status::pending);
    }

    // The image goes to the slide current when the upload started; it is selected only when that
    // slide is current again when the reply comes.
    void theImageGoesToTheSlideItWasPickedFor_data()
    {
        QTest::addColumn<bool>("backAgain");
        QTest::newRow("still elsewhere") << false;
        QTest::newRow("back before the reply") << true;
    }
    void theImageGoesToTheSlideItWasPickedFor()
    {
        QFETCH(bool, backAgain);
        EditorRig rig;
        serveUploads(rig);
        rig.transport->hold = isUpload;
        auto upload = rig->upload(file("a.png"));
        // The current slide changes while the upload is under way, so the editor must have noted
        // the slide at the start. Reading it when the reply comes would put the image on slide 2.
        rig->setCurrent(2);
        if (backAgain)
            rig->setCurrent(0);
        QTRY_COMPARE(rig.transport->held(), 1);
        rig.transport->release();
        awaitTask(std::move(upload));
        QCOMPARE(rig.ids(0), QStringList {"n1"});
        QVERIFY(rig.ids(2).isEmpty());
        QCOMPARE(rig->selected(), backAgain ? std::optional<QString>("n1") : std::nullopt);
    }

    void aTargetIsFilledOnlyWhenItIsAnImageStillThere_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<bool>("filled");
        QTest::newRow("image spot") << "spot" << QStringList {"spot", "words"} << true;
        // A target that cannot take the image does not lose it: the image is appended as a new
        // element, n1, just as if no target had been given.
        QTest::newRow("text box") << "words" << QStringList {"spot", "words", "n1"} << false;
        QTest::newRow("deleted meanwhile") << "gone" << QStringList {"spot", "words", "n1"} << false;
    }
    void aTargetIsFilledOnlyWhenItIsAnImageStillThere()
    {
        QFETCH(QString, target);
        QFETCH(QStringList, ids);
        QFETCH(bool, filled);
        EditorRig rig(presentation({slide("s0", {imageSpot("spot"), box("words")})}));
        serveUploads(rig);
        // Another element than the target is selected beforehand, so the check below can tell
        // "selection left alone" (filled) from "new image selected" (not filled).
        rig->setSelected(QStringLiteral("words"));
        rig.transport->hold = isUpload;
        auto upload = rig->upload(file("a.webp"), target);
        // The target is reported as it was given, even "gone", which is on no slide; whether it
        // can be filled is decided when the reply comes.
        QCOMPARE(rig->uploadTarget(), target);
        QTRY_COMPARE(rig.transport->held(), 1);
        rig.transport->release();
        awaitTask(std::move(upload));
        QVERIFY(!rig->uploadTarget());
        QCOMPARE(rig.ids(0), ids);
        QCOMPARE(rig->deck().slides[0].elements[0].imageId.has_value(), filled);
        QCOMPARE(rig->deck().slides[0].elements[1], box("words"));
        QCOMPARE(rig->selected(), filled ? QStringLiteral("words") : QStringLiteral("n1"));
        QCOMPARE(rig->status(), ShowEditor::Status::pending);
    }

    void aSlideGoneOrFullMeanwhileKeepsItsElements_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("problem");
        QTest::newRow("deleted") << true << "The slide was deleted while the image uploaded. Add the image again.";
        QTest::newRow("full") << false << "That slide now holds 50 elements, so the image was not added.";
    }
    void aSlideGoneOrFullMeanwhileKeepsItsElements()
    {
        QFETCH(bool, deleted);
        QFETCH(QString, problem);
        EditorRig rig;
        serveUploads(rig);
        rig.transport->hold = isUpload;
        auto upload = rig->upload(file("a.png"));
        if (deleted) {
            rig->deleteSlide();
        } else {
            // The slide is empty when the upload starts and reaches its limit of 50 before the
            // reply, so a check made only at the start would let a 51st element in.
            for (int i = 0; i < 50; ++i)
                rig->add(box(QStringLiteral("e%1").arg(i)));
        }
        // Copied after the deletion or the additions, so the comparison at the end covers the
        // effect of the reply alone.
        const ShowEditor::Deck before = rig->deck();
        QTRY_COMPARE(rig.transport->held(), 1);
        rig.transport->release();
        awaitTask(std::move(upload));
        QCOMPARE(rig->uploadError(), problem);
        QCOMPARE(rig->deck(), before);
        QVERIFY(!rig->uploading());
        QVERIFY(!rig->uploadTarget());
    }

    void aRefusedUploadShowsTheServersMessage()
    {
        EditorRig rig;
        rig.transport->handler = [](const HTTPRequest &) { return refusal(415, QStringLiteral("That is not an image.")); };
        awaitTask(rig->upload(file("a.png")));
        QCOMPARE(rig->uploadError(), QStringLiteral("That is not an image."));
        QVERIFY(!rig->uploading());
        QCOMPARE(rig->deck(), (ShowEditor::Deck {"Plan", presentation({}).theme, slides(3)}));

        // The name passes the type check but there is no such file to read, so the general message
        // replaces the server's one. The request count stays at 1, the one from the upload above.
        awaitTask(rig->upload(m_folder.filePath(QStringLiteral("missing.png"))));
        QCOMPARE(rig->uploadError(), QStringLiteral("The image could not be uploaded."));
        QCOMPARE(rig.transport->requests.size(), 1);
    }
};

IVRA_TEST(TestShowImages)
#include "tst_showimages.moc"
