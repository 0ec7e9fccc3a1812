/*
 * Checks the files attached to a message before it is sent: how Uploads takes them in, which it
 * refuses, what it sends to the server, and how items are retried, removed and cleared. UploadsRig
 * joins an Uploads to a ChatHarness whose fake server answers for conversation c1, and to a
 * temporary folder. A test adds paths, bytes or dropped data, may look at the items at once, and
 * then lets the event loop run until nothing is uploading. Holding the transport keeps chosen
 * uploads under way, which makes it possible to test order and removal.
 */
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include "ChatFixture.h"
#include "chat/Uploads.h"
#include "support/Images.h"
#include "support/TestMain.h"

namespace {

// The file's name travels in the query and is not part of this key, so one answer serves every
// upload to c1.
const QString uploadRequest = QStringLiteral("POST /messaging/conversations/c1/attachments");

// Fully decoded, so the result compares with the plain name: "Pasted%20image.png" in the address
// gives "Pasted image.png".
QString nameSent(const HTTPRequest &request)
{
    return QUrlQuery(request.url).queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded);
}

// The server's answer to an upload: an attachment whose id is "att-" and the name sent.
HTTPReply attachmentReply(const HTTPRequest &request)
{
    // Type and size are echoed from the request. The body is dereferenced, so this answer is only
    // fit for requests that carry one.
    const Attachment attachment {"att-" + nameSent(request), nameSent(request),
                                 QString::fromUtf8(request.header("Content-Type")), request.body->size()};
    return FakeTransport::data(JSON::serialize(JSON::write(attachment).toObject()));
}

QByteArray pngBytes()
{
    return TestSupport::pngOf(QSize(8, 4), Qt::red, QImage::Format_RGB32);
}

// A store whose server answers uploads, and files in a folder of their own.
struct UploadsRig {
    // Tests replace this answer through h.on() or h.fail() when they need a failure, and put it
    // back to let a retry succeed.
    UploadsRig()
    {
        h.startWith({chatConversation("c1")}, false);
        h.on(uploadRequest, attachmentReply);
    }

    // The QFile is closed when it goes out of scope, so the content is on the disk before the
    // caller hands the path to add().
    QString file(const QString &name, const QByteArray &content)
    {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return file.fileName();
    }
    // A file of `size` bytes that takes no room on the disk.
    QString sparse(const QString &name, qint64 size)
    {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.resize(size);
        return file.fileName();
    }

    void add(const QStringList &paths) { uploads.add(paths, h.store.get(), "c1"); }
    void addData(const QByteArray &data, const QString &name, const QString &type = "application/octet-stream")
    {
        uploads.add(data, name, type, h.store.get(), "c1");
    }
    QStringList names() const
    {
        QStringList names;
        for (const Uploads::Item &item : uploads.items())
            names << item.name;
        return names;
    }
    // A failed item carries its message behind the colon, so one comparison covers both the state
    // and the text the user reads.
    QStringList states() const
    {
        QStringList states;
        for (const Uploads::Item &item : uploads.items())
            states << (item.state == Uploads::Item::State::uploading ? "uploading"
                       : item.state == Uploads::Item::State::done    ? "done"
                                                                     : "failed:" + item.failure);
        return states;
    }
    QStringList deletes() const { return h.sentRequests().filter("DELETE /messaging/attachments/"); }
    // A DELETE has an attachment's id at the end of its path and is left out. Failed attempts and
    // retries are included, so the size of the list tells whether something was sent again.
    QList<HTTPRequest> uploadsSent() const
    {
        QList<HTTPRequest> sent;
        for (const HTTPRequest &request : h.transport->requests)
            if (request.url.path().endsWith("/attachments"))
                sent << request;
        return sent;
    }
    // Failed items count as settled too; a test that needs success has to check states() as well.
    bool settled() const { return !uploads.busy(); }

    // Members are destroyed from the last to the first, so the uploads go before the harness whose
    // store they were given.
    ChatHarness h;
    Uploads uploads;
    QTemporaryDir dir;
};

QStringList ids(const QList<Attachment> &attachments)
{
    QStringList ids;
    for (const Attachment &attachment : attachments)
        ids << attachment.id;
    return ids;
}

} // namespace

class TestUploads : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void filesUploadAtOnceAsRawBytes()
    {
        UploadsRig rig;
        QSignalSpy changed(&rig.uploads, &Uploads::itemsChanged);
        rig.add({rig.file("notes.txt", "hello"), rig.file("data.unknownext", "\x01\x02")});
        // Read before the event loop runs again: both items are already uploading, so the second
        // does not wait for the first.
        QCOMPARE(rig.states(), QStringList({"uploading", "uploading"}));
        QVERIFY(rig.uploads.busy());
        QVERIFY(changed.count() >= 2);

        QTRY_VERIFY(rig.settled());
        QCOMPARE(rig.states(), QStringList({"done", "done"}));
        const QList<HTTPRequest> sent = rig.uploadsSent();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].method, QByteArray("POST"));
        QCOMPARE(nameSent(sent[0]), QString("notes.txt"));
        QCOMPARE(sent[0].header("Content-Type"), QByteArray("text/plain"));
        QCOMPARE(*sent[0].body, QByteArray("hello"));
        // No type for the extension: plain bytes.
        QCOMPARE(sent[1].header("Content-Type"), QByteArray("application/octet-stream"));
        QCOMPARE(rig.uploads.items()[1].size, 2);
        // The ids are made by the server's answer, so this shows that each reply was stored with
        // the item it belongs to.
        QCOMPARE(ids(rig.uploads.ready()), QStringList({"att-notes.txt", "att-data.unknownext"}));
    }

    void readyKeepsTheOrderOfAddingWhateverFinishesFirst()
    {
        UploadsRig rig;
        // Requests for which this returns true get no answer until release(), so the second file
        // is sure to finish first.
        rig.h.transport->hold = [](const HTTPRequest &request) { return nameSent(request) == "first"; };
        rig.addData("1", "first");
        rig.addData("2", "second");
        QTRY_COMPARE(rig.states(), QStringList({"uploading", "done"}));
        // Items still uploading are left out of ready(), so a caller has to check busy() before
        // taking the list as complete.
        QCOMPARE(ids(rig.uploads.ready()), QStringList({"att-second"}));
        QVERIFY(rig.uploads.busy());
        // The condition is lifted before the waiting request is let go, so that nothing is held
        // from here on.
        rig.h.transport->hold = nullptr;
        rig.h.transport->release();
        QTRY_VERIFY(rig.settled());
        QCOMPARE(ids(rig.uploads.ready()), QStringList({"att-first", "att-second"}));
    }

    void failuresShowTheirTextAndRetryUploadsAgain()
    {
        UploadsRig rig;
        // The text checked below comes with the server's error, so a refusal is shown in the
        // server's own words.
        rig.h.fail(uploadRequest, 500);
        rig.addData("x", "refused.bin");
        QTRY_VERIFY(rig.settled());
        QCOMPARE(rig.states(), QStringList({"failed:Refused by the server."}));
        QVERIFY(rig.uploads.ready().isEmpty());

        // No reply: the client's own text; a failure that is no request error: a text of the uploads.
        rig.h.on(uploadRequest, [](const HTTPRequest &) -> HTTPReply { throw TransportError("gone"); });
        rig.addData("y", "lost.bin");
        QTRY_VERIFY(rig.settled());
        rig.h.on(uploadRequest, [](const HTTPRequest &) -> HTTPReply { throw RequestCancelled(); });
        rig.addData("z", "cancelled.bin");
        QTRY_VERIFY(rig.settled());
        // mid(1) skips refused.bin, which still stands first in the list. The word "gone" from the
        // transport does not reach the user.
        QCOMPARE(rig.states().mid(1), QStringList({"failed:" + APIError::network().message, "failed:Upload failed."}));

        rig.h.on(uploadRequest, attachmentReply);
        const QUuid failed = rig.uploads.items().first().id;
        rig.uploads.retry(failed, rig.h.store.get(), "c1");
        // The state changes within the call itself, before any reply, and the old failure text is
        // gone with it.
        QCOMPARE(rig.states().first(), QString("uploading"));
        QVERIFY(rig.uploads.busy());
        QTRY_COMPARE(rig.states().first(), QString("done"));
        // The item keeps its bytes after a failure; without them a retry would have nothing to
        // send.
        QCOMPARE(*rig.uploadsSent().last().body, QByteArray("x"));

        // A finished item is not uploaded twice.
        const qsizetype requests = rig.uploadsSent().size();
        rig.uploads.retry(failed, rig.h.store.get(), "c1");
        // Gives the event loop time to send a request that should not exist; without the wait the
        // count would hardly prove anything.
        QTest::qWait(5);
        QCOMPARE(rig.uploadsSent().size(), requests);
        QCOMPARE(rig.states().first(), QString("done"));
    }

    // Failed items keep their places in the limit, because they can still be retried.
    void tenFilesAtMost()
    {
        UploadsRig rig;
        rig.h.fail(uploadRequest, 500);
        for (int i = 0; i < 3; ++i)
            rig.addData("x", QString("failed-%1").arg(i));
        QTRY_VERIFY(rig.settled());
        // Holds nine paths, which make twelve items together with the three failed ones. Of 3 + 9
        // only 10 fit, so f0 to f6 are taken and f7 and f8 refused.
        QStringList twelve;
        for (int i = 0; i < 9; ++i)
            twelve << rig.file(QString("f%1.txt").arg(i), "x");
        // Seven of these fit beside the three failed items; the rest are refused.
        rig.add(twelve);
        QCOMPARE(rig.uploads.items().size(), 10);
        QCOMPARE(rig.names().last(), QString("f6.txt"));
        QCOMPARE(rig.uploads.error(), std::optional<QString>("You can send up to 10 files in one message."));
        const qsizetype requests = rig.uploadsSent().size();
        // The limit holds for data added as bytes too, and a refused item neither joins the list
        // nor reaches the server.
        rig.addData("x", "eleventh");
        QCOMPARE(rig.uploads.items().size(), 10);
        QCOMPARE(rig.uploadsSent().size(), requests);
    }

    void sizeLimitAndUnreadableFiles()
    {
        UploadsRig rig;
        // The limit itself is still allowed; one byte more is the first size refused.
        rig.add({rig.sparse("exact.bin", Uploads::sizeLimit)});
        QCOMPARE(rig.names(), QStringList({"exact.bin"}));
        QCOMPARE(rig.uploads.error(), std::nullopt);

        rig.add({rig.sparse("over.bin", Uploads::sizeLimit + 1)});
        QCOMPARE(rig.uploads.error(), std::optional<QString>("over.bin is larger than 25 MB, so it can't be sent."));
        // Bytes held in memory go through the same limit as files, with the name given by the
        // caller in the message.
        rig.addData(QByteArray(Uploads::sizeLimit + 1, 'x'), "pasted.png");
        QCOMPARE(rig.uploads.error(), std::optional<QString>("pasted.png is larger than 25 MB, so it can't be sent."));
        QCOMPARE(rig.names(), QStringList({"exact.bin"}));

        // The folder exists but cannot be read as a file, so checking only that a path exists
        // would let it through.
        QDir(rig.dir.path()).mkdir("folder");
        rig.add({rig.dir.filePath("missing.txt")});
        QCOMPARE(rig.uploads.error(), std::optional<QString>("Couldn't read missing.txt."));
        rig.add({rig.dir.filePath("folder")});
        QCOMPARE(rig.uploads.error(), std::optional<QString>("Couldn't read folder."));
        QCOMPARE(rig.names(), QStringList({"exact.bin"}));
    }

    // Each file in a batch sets or clears the error. In {big, small} the small file clears what
    // the big one left; in {small, big} the refusal comes last and stays.
    void theErrorSpeaksOfTheLastFileOfABatch()
    {
        UploadsRig rig;
        const QString big = rig.sparse("big.bin", Uploads::sizeLimit + 1);
        const QString small = rig.file("small.txt", "x");
        rig.add({big, small});
        QCOMPARE(rig.uploads.error(), std::nullopt);
        rig.add({small, big});
        QCOMPARE(rig.uploads.error(), std::optional<QString>("big.bin is larger than 25 MB, so it can't be sent."));
        // The same path was accepted in both batches, so adding a file twice gives two items.
        QCOMPARE(rig.names(), QStringList({"small.txt", "small.txt"}));
    }

    void theNameSentIsCutWithoutSplittingACharacter()
    {
        UploadsRig rig;
        // 300 characters of a letter and its accent: 600 UTF-16 units.
        QString name;
        // Each round adds two units, the letter and the accent. The expected cut at 510 units
        // therefore keeps 255 whole pairs, while an odd number would leave a letter without its
        // accent.
        for (int i = 0; i < 300; ++i)
            name += QStringLiteral("e\u0301");
        rig.addData("x", name);
        QTRY_VERIFY(rig.settled());
        QCOMPARE(nameSent(rig.uploadsSent().first()), name.left(510));
        // Only the name in the request is cut; the list keeps the full one.
        QCOMPARE(rig.names(), QStringList({name}));
    }

    void removingDeletesFinishedUploadsOnly()
    {
        UploadsRig rig;
        rig.h.transport->hold = [](const HTTPRequest &request) { return nameSent(request) == "slow"; };
        rig.addData("1", "slow");
        rig.addData("2", "done");
        QTRY_COMPARE(rig.states(), QStringList({"uploading", "done"}));

        // Removed while uploading: gone at once, and its file is deleted once it arrives.
        rig.uploads.remove(rig.uploads.items().first().id, rig.h.store.get());
        QCOMPARE(rig.names(), QStringList({"done"}));
        // There is no attachment to delete yet, since its id arrives with the server's reply. The
        // DELETE has to follow once the held upload is released.
        QVERIFY(rig.deletes().isEmpty());
        rig.h.transport->release();
        QTRY_COMPARE(rig.deletes(), QStringList({"DELETE /messaging/attachments/att-slow"}));
        QCOMPARE(rig.names(), QStringList({"done"}));

        rig.uploads.remove(rig.uploads.items().first().id, rig.h.store.get());
        QTRY_COMPARE(rig.deletes().size(), 2);
        QCOMPARE(rig.deletes().last(), QString("DELETE /messaging/attachments/att-done"));

        // A failed upload left nothing on the server, so removing it must not send a third DELETE.
        rig.h.fail(uploadRequest, 500);
        rig.addData("3", "failed");
        QTRY_VERIFY(rig.settled());
        rig.uploads.remove(rig.uploads.items().first().id, rig.h.store.get());
        QVERIFY(rig.uploads.items().isEmpty());
        QTest::qWait(5);
        QCOMPARE(rig.deletes().size(), 2);
    }

    // Unlike remove(), clear() sends no DELETE for finished uploads, and it drops the error along
    // with the items.
    void clearingLeavesTheServerAlone()
    {
        UploadsRig rig;
        rig.addData("1", "sent.bin");
        QTRY_VERIFY(rig.settled());
        rig.uploads.setError(QString("old"));
        rig.uploads.clear();
        QVERIFY(rig.uploads.items().isEmpty());
        QCOMPARE(rig.uploads.error(), std::nullopt);
        QTest::qWait(5);
        QVERIFY(rig.deletes().isEmpty());
    }

    void picturesGetAThumbnail()
    {
        UploadsRig rig;
        rig.addData(pngBytes(), Uploads::pastedImageName, "image/png");
        QByteArray damaged = pngBytes();
        // 20 bytes hold the 8 of the signature, 8 for the header chunk's length and type, and the
        // 4 of the width. It begins like a PNG but holds no pixels.
        damaged.truncate(20);
        rig.addData(damaged, "damaged.png", "image/png");
        // The bytes are a good picture, so what denies the thumbnail is how the item is declared,
        // not its content.
        rig.addData(pngBytes(), "not-a-picture.bin", "application/octet-stream");
        // The thumbnails are checked before any waiting, so they have to be made while the item is
        // added and not after its upload.
        QVERIFY(!rig.uploads.items()[0].thumbnail.isNull());
        QVERIFY(rig.uploads.items()[1].thumbnail.isNull());
        QVERIFY(rig.uploads.items()[2].thumbnail.isNull());
        QTRY_VERIFY(rig.settled());
        // A picture that cannot be decoded only goes without a thumbnail; it is uploaded like the
        // others.
        QCOMPARE(rig.states(), QStringList({"done", "done", "done"}));
        QCOMPARE(rig.uploadsSent()[0].header("Content-Type"), QByteArray("image/png"));
        QCOMPARE(nameSent(rig.uploadsSent()[0]), QString("Pasted image.png"));
    }

    void dropsGiveTheirLocalFilesInOrder()
    {
        UploadsRig rig;
        QMimeData dropped;
        // The files come out as dropped, b before a, and not sorted. The web address and the text
        // are passed over, as neither is a local file.
        dropped.setUrls({QUrl::fromLocalFile(rig.file("b.txt", "b")), QUrl("https://example.com/a.txt"),
                         QUrl::fromLocalFile(rig.file("a.txt", "a"))});
        dropped.setText("dragged text");
        rig.uploads.add(&dropped, rig.h.store.get(), "c1");
        QCOMPARE(rig.names(), QStringList({"b.txt", "a.txt"}));

        QMimeData text;
        text.setText("only text");
        rig.uploads.add(&text, rig.h.store.get(), "c1");
        QCOMPARE(rig.names().size(), 2);
    }
};

IVRA_TEST(TestUploads)
#include "tst_uploads.moc"
