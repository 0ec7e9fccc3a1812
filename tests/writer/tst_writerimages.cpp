// The document image cache over a fake server: one download per id however often it is asked
// for, failures of every kind and the retry that heals them, the address under the REST base URL,
// WebP pictures, and the upload's request and reply.
#include <QBuffer>
#include <QImageWriter>
#include <QSignalSpy>
#include <QTest>

#include "service/APIClient.h"
#include "service/APIError.h"
#include "service/AccountRecords.h"
#include "service/URLSessionTransport.h"
#include "support/DevServer.h"
#include "support/FakeTransport.h"
#include "support/Images.h"
#include "support/TestMain.h"
#include "support/Wait.h"
#include "writer/WriterImages.h"

using TestSupport::awaitTask;

namespace {

// An image cache for document "doc-1" over a fake server that sends a 4×3 PNG for every image.
struct ImagesRig {
    // Shared with the client, so a test can swap the handler or hold requests after the client has
    // been built.
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    // The client is built from the transport and the cache from the client, so the order of these
    // members matters.
    APIClient api;
    // Held by pointer so that a test can destroy the cache while a download is still running.
    std::unique_ptr<WriterImages> images;

    explicit ImagesRig(const QString &base = QStringLiteral("https://api.test/api/v1"))
        : api(QUrl(base), transport), images(std::make_unique<WriterImages>(api, QStringLiteral("doc-1")))
    {
        transport->handler = [](const HTTPRequest &) {
            return FakeTransport::reply(200, TestSupport::pngOf(QSize(4, 3), Qt::red));
        };
    }
    // A test's handler may refer to locals declared after the rig, such as "down", and those are
    // gone by now. It is therefore dropped before the transport settles.
    ~ImagesRig()
    {
        transport->handler = {};
        transport->settle();
    }
};

// Encodes a plain blue picture in memory. This needs Qt's WebP plugin; without it the whole run
// stops here, as there would be nothing to decode.
QByteArray writerWebPOf(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "webp");
    if (!writer.write(image))
        qFatal("cannot write WebP: %s", qPrintable(writer.errorString()));
    return bytes;
}

} // namespace

class TestWriterImages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void oneDownloadServesEveryCaller()
    {
        ImagesRig rig;
        QSignalSpy changed(rig.images.get(), &WriterImages::imageChanged);
        // Holding each request keeps the cache in its loading state until release(), so that state
        // can be looked at.
        rig.transport->hold = [](const HTTPRequest &) { return true; };
        // The call runs up to its first wait at once, so isLoading() is true on the next line
        // without an event loop.
        auto first = rig.images->load(QStringLiteral("img-1"));
        QVERIFY(rig.images->isLoading(QStringLiteral("img-1")));
        // A second caller while the first download runs returns at once, before the picture is in.
        auto second = rig.images->load(QStringLiteral("img-1"));
        QVERIFY(second.isReady());
        QVERIFY(!rig.images->loaded(QStringLiteral("img-1")));
        QVERIFY(!first.isReady());
        // The request reaches the transport a little later, hence the polling.
        QTRY_COMPARE(rig.transport->held(), 1);
        rig.transport->release();
        awaitTask(first);
        QCOMPARE(rig.images->loaded(QStringLiteral("img-1"))->size(), QSize(4, 3));
        QVERIFY(!rig.images->isLoading(QStringLiteral("img-1")));
        QVERIFY(!rig.images->failed(QStringLiteral("img-1")));
        // Two callers were waiting on the picture, but it arrived once and is announced once.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("img-1"));
        // Once loaded, the picture is kept: no further download.
        awaitTask(rig.images->load(QStringLiteral("img-1")));
        // Still one request after three calls of load().
        QCOMPARE(rig.transport->requests.size(), 1);
        QCOMPARE(rig.images->loaded().size(), 1);
    }

    // Status 0 stands for no reply at all: the handler throws instead of answering. In the first
    // three rows the status is fine and only the bytes are bad, so the status alone can't decide.
    void aFailureOfAnyKindMarksTheImageFailed_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("an error page sent as 200") << 200 << QByteArray("<html><body>Sign in</body></html>");
        QTest::newRow("an empty body") << 200 << QByteArray();
        // The signature and header of a PNG take 33 bytes, so 60 still look like a PNG with a
        // size, but the picture data breaks off.
        QTest::newRow("a cut-off PNG") << 200 << TestSupport::pngOf(QSize(40, 40), Qt::red).left(60);
        QTest::newRow("not found") << 404 << QByteArray("{\"error\":{\"code\":\"NOT_FOUND\",\"message\":\"No.\"}}");
        QTest::newRow("no connection") << 0 << QByteArray();
    }
    void aFailureOfAnyKindMarksTheImageFailed()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        ImagesRig rig;
        rig.transport->handler = [status, body](const HTTPRequest &) -> HTTPReply {
            if (status == 0)
                throw TransportError("offline");
            return FakeTransport::reply(status, body);
        };
        QSignalSpy changed(rig.images.get(), &WriterImages::imageChanged);
        // load() does not throw on a failure, unlike upload(); awaiting it ends normally and the
        // outcome is read from failed().
        awaitTask(rig.images->load(QStringLiteral("img-1")));
        QVERIFY(rig.images->failed(QStringLiteral("img-1")));
        QVERIFY(!rig.images->loaded(QStringLiteral("img-1")));
        QVERIFY(!rig.images->isLoading(QStringLiteral("img-1")));
        // A failure is announced too, so that whoever shows the image learns of it.
        QCOMPARE(changed.size(), 1);
    }

    void aFailedImageIsTriedAgainAndHeals()
    {
        ImagesRig rig;
        bool down = true;
        // Reads the flag by reference, so the same handler refuses the first load and serves the
        // retry.
        rig.transport->handler = [&down](const HTTPRequest &) {
            return down ? FakeTransport::reply(503, QByteArray())
                        : FakeTransport::reply(200, TestSupport::pngOf(QSize(2, 2), Qt::green));
        };
        awaitTask(rig.images->load(QStringLiteral("img-1")));
        QVERIFY(rig.images->failed(QStringLiteral("img-1")));

        down = false;
        rig.transport->hold = [](const HTTPRequest &) { return true; };
        auto retry = rig.images->load(QStringLiteral("img-1"));
        // The failure stays shown while the retry runs.
        QVERIFY(rig.images->isLoading(QStringLiteral("img-1")));
        QVERIFY(rig.images->failed(QStringLiteral("img-1")));
        QTRY_COMPARE(rig.transport->held(), 1);
        rig.transport->release();
        awaitTask(retry);
        QVERIFY(rig.images->loaded(QStringLiteral("img-1")));
        QVERIFY(!rig.images->failed(QStringLiteral("img-1")));
        // A failure is not kept the way a loaded picture is: asking again sends a second request.
        QCOMPARE(rig.transport->requests.size(), 2);
    }

    void theAddressLiesUnderTheRestBase_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("docId");
        QTest::addColumn<QString>("imageId");
        QTest::addColumn<QString>("url");
        QTest::newRow("plain") << "https://api.test/api/v1" << "doc-1" << "img-1"
                               << "https://api.test/api/v1/writer/documents/doc-1/images/img-1";
        // The slash at the end of the base must not be doubled in the address.
        QTest::newRow("base with a slash") << "https://api.test/api/v1/" << "doc-1" << "img-1"
                                           << "https://api.test/api/v1/writer/documents/doc-1/images/img-1";
        QTest::newRow("base on another path") << "http://127.0.0.1:4000/rest" << "doc-1" << "img-1"
                                              << "http://127.0.0.1:4000/rest/writer/documents/doc-1/images/img-1";
        // An empty id is not caught beforehand; the request goes out with nothing behind the last
        // slash.
        QTest::newRow("empty image id") << "https://api.test/api/v1" << "doc-1" << ""
                                        << "https://api.test/api/v1/writer/documents/doc-1/images/";
        // Slash, question mark and hash become %2F, %3F and %23, so each id stays one path segment
        // and can't begin a query or a fragment.
        QTest::newRow("ids that try to climb") << "https://api.test/api/v1" << "a/../b" << "../../x?y#z"
                                               << "https://api.test/api/v1/writer/documents/a%2F..%2Fb/images/..%2F..%2Fx%3Fy%23z";
        // A segment of two dots means the parent folder, and URL rules read %2E%2E the same way.
        // The percent sign is therefore encoded as well, giving %252E%252E, which no longer counts
        // as dots.
        QTest::newRow("dots alone") << "https://api.test/api/v1" << "doc-1" << ".."
                                    << "https://api.test/api/v1/writer/documents/doc-1/images/%252E%252E";
    }
    void theAddressLiesUnderTheRestBase()
    {
        QFETCH(QString, base);
        QFETCH(QString, docId);
        QFETCH(QString, imageId);
        QFETCH(QString, url);
        ImagesRig rig(base);
        // The rig's own cache is tied to "doc-1", so the row's document gets a second one over the
        // same client.
        WriterImages images(rig.api, docId);
        awaitTask(images.load(imageId));
        QCOMPARE(rig.transport->requests.size(), 1);
        QCOMPARE(rig.transport->requests[0].method, QByteArray("GET"));
        // Compared fully encoded, since a decoded form would hide the very escapes these rows are
        // about.
        QCOMPARE(rig.transport->requests[0].url.toString(QUrl::FullyEncoded), url);
    }

    void aWebPPictureDecodes()
    {
        // Checked first, so that an absent plugin gives a plain failure here instead of ending the
        // run in writerWebPOf().
        QVERIFY2(QImageWriter::supportedImageFormats().contains("webp"), "Qt's WebP image plugin is missing");
        ImagesRig rig;
        const QByteArray webp = writerWebPOf(QSize(7, 5));
        // A WebP file is a RIFF container, so this makes sure that the bytes sent really are WebP.
        QVERIFY(webp.startsWith("RIFF"));
        rig.transport->handler = [webp](const HTTPRequest &) { return FakeTransport::reply(200, webp); };
        awaitTask(rig.images->load(QStringLiteral("img-1")));
        QVERIFY(!rig.images->failed(QStringLiteral("img-1")));
        QCOMPARE(rig.images->loaded(QStringLiteral("img-1"))->size(), QSize(7, 5));
    }

    void closingTheDocumentWhileAnImageComesIsSafe()
    {
        ImagesRig rig;
        rig.transport->hold = [](const HTTPRequest &) { return true; };
        auto loading = rig.images->load(QStringLiteral("img-1"));
        // The cache goes while its download is under way. When the reply comes, the coroutine
        // resumes without its cache and may not touch it; awaiting it must still end.
        rig.images.reset();
        QTRY_COMPARE(rig.transport->held(), 1);
        rig.transport->release();
        awaitTask(loading);
        QCOMPARE(rig.transport->requests.size(), 1);
    }

    void anUploadSendsTheFileAsItIs()
    {
        ImagesRig rig;
        rig.transport->handler = [](const HTTPRequest &) { return FakeTransport::data("{\"id\":\"img-9\"}"); };
        const QByteArray file = TestSupport::pngOf(QSize(3, 3), Qt::black);
        QCOMPARE(awaitTask(rig.images->upload(file, QStringLiteral("image/png"))), QStringLiteral("img-9"));
        QCOMPARE(rig.transport->requests.size(), 1);
        const HTTPRequest &sent = rig.transport->requests[0];
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.url.toString(QUrl::FullyEncoded), QStringLiteral("https://api.test/api/v1/writer/documents/doc-1/images"));
        QCOMPARE(sent.header("Content-Type"), QByteArray("image/png"));
        // Byte for byte the same: the picture is neither encoded again nor wrapped in a form.
        QCOMPARE(*sent.body, file);
    }

    void aRefusedUploadThrowsTheServersError()
    {
        ImagesRig rig;
        rig.transport->handler = [](const HTTPRequest &) {
            return FakeTransport::reply(
                400, "{\"error\":{\"code\":\"VALIDATION_ERROR\",\"message\":\"Upload a PNG, JPEG or WebP image.\"}}");
        };
        try {
            awaitTask(rig.images->upload(QByteArray("GIF89a"), QStringLiteral("image/gif")));
            // Reached only if upload() returns; without it the test would pass although nothing
            // was thrown.
            QFAIL("the upload did not fail");
        } catch (const APIError &error) {
            QCOMPARE(error.status, 400);
            QCOMPARE(error.message, QStringLiteral("Upload a PNG, JPEG or WebP image."));
        }
        // A reply without an id is no success either.
        rig.transport->handler = [](const HTTPRequest &) { return FakeTransport::data("{\"name\":\"x\"}"); };
        // The status is a success here, so the error has to come from reading the reply.
        QVERIFY_THROWS_EXCEPTION(APIError, awaitTask(rig.images->upload(QByteArray("x"), QStringLiteral("image/png"))));
    }
};

// Against the stand-in server, signed in as Ada: the seeded picture of her launch plan, an
// uploaded one read back, and the refusals of a bad id and of a file that is no image.
class TestWriterImagesEndToEnd : public QObject {
    Q_OBJECT

    DevServer m_server;
    // Built only after the server has started, since the client needs its address; hence a
    // pointer.
    std::unique_ptr<APIClient> m_api;

private Q_SLOTS:
    // Starts the server and logs in before the test runs. The tokens from the login and the
    // organisation are given to the client, so the requests after that are made as Ada.
    void initTestCase()
    {
        QVERIFY2(m_server.start(), qPrintable(m_server.output()));
        m_api = std::make_unique<APIClient>(m_server.apiUrl(), std::make_shared<URLSessionTransport>());
        const JSONValue credentials = JSONValue::Object {{"email", QStringLiteral("ada@example.com")},
                                                         {"password", QStringLiteral("demo-pass-1")}};
        m_api->use(awaitTask(m_api->post<AuthResult>(QStringLiteral("/auth/login"), credentials, true)).tokens,
                   QStringLiteral("org-demo"));
    }
    // Taken down in reverse order of setting up: the client goes before the server it talks to.
    void cleanupTestCase()
    {
        m_api.reset();
        m_server.stop();
    }

    void imagesComeAndGoUnderTheDocument()
    {
        // The cache asks under "doc-launch", the document the seeded picture belongs to.
        WriterImages images(*m_api, QStringLiteral("doc-launch"));
        awaitTask(images.load(QStringLiteral("img-timeline")));
        QVERIFY(images.loaded(QStringLiteral("img-timeline")));
        QVERIFY(!images.loaded(QStringLiteral("img-timeline"))->isNull());

        const QString id = awaitTask(images.upload(TestSupport::pngOf(QSize(6, 4), Qt::green), QStringLiteral("image/png")));
        QVERIFY(!id.isEmpty());
        awaitTask(images.load(id));
        // The size matches the picture made above, so the id returned by the upload leads to that
        // very file.
        QCOMPARE(images.loaded(id)->size(), QSize(6, 4));

        // The empty id goes to the real server as a request as well, and no picture comes back, so
        // it is marked failed like an unknown one.
        awaitTask(images.load(QString()));
        QVERIFY(images.failed(QString()));
        awaitTask(images.load(QStringLiteral("img-missing")));
        QVERIFY(images.failed(QStringLiteral("img-missing")));
        // The declared type is PNG but the bytes are none, so the refusal has to rest on the
        // content and not on the type.
        QVERIFY_THROWS_EXCEPTION(APIError, awaitTask(images.upload(QByteArray("not a picture"), QStringLiteral("image/png"))));
    }
};

IVRA_TEST(TestWriterImages)
IVRA_TEST(TestWriterImagesEndToEnd)
#include "tst_writerimages.moc"
