/*
 * Checks how a message's attachments are split into picture tiles and file chips, how they are
 * laid out, and what clicking them asks for. A rig builds the view over recording file actions and
 * an image cache whose fetch is replaced, so nothing touches the network or the disk. Clicks end
 * up as strings in the rig's calls, and downloads as addresses in its fetched list. Views made by
 * the same rig share one cache, which is how the test of repeated loading works.
 */
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include "chat/MessageAttachments.h"
#include "service/MessagingRequests.h"
#include "support/Images.h"
#include "support/TestMain.h"
#include "viewkit/Format.h"
#include "viewkit/ImageCache.h"

namespace {

// A name left out is made from the id, so file("pic", "image/png") is called "pic.bin". Whether it
// becomes a picture is therefore decided by the content type alone.
Attachment file(const QString &id, const QString &contentType, const QString &fileName = {}, qint64 size = 1234)
{
    return Attachment {id, fileName.isEmpty() ? id + QStringLiteral(".bin") : fileName, contentType, size};
}

// Twice as wide as high, unlike either tile size, so a picture fitted inside a tile would leave
// uncovered bands that the pixel test can notice.
QByteArray redPicture()
{
    return TestSupport::pngOf(QSize(40, 20), Qt::red, QImage::Format_RGB32);
}

// The bytes are taken by value because a coroutine copies its parameters into its own frame; a
// reference to the caller's temporary could outlive it.
QCoro::Task<QByteArray> servePicture(QByteArray bytes)
{
    co_return bytes;
}

// The view over file actions that record what they were asked and form addresses, and a cache
// that counts its downloads.
struct AttachmentsRig {
    AttachmentsRig()
    {
        // The closure points back at this rig, so the rig has to stay where it was constructed.
        images.setFetch([this](QString url) {
            // Noted before the picture is served, so a repeated download would show up as a second
            // entry.
            fetched.append(url);
            return servePicture(redPicture());
        });
    }

    // May be called more than once on a rig. Each view becomes a child of the host, which deletes
    // it, and callers only borrow the pointer.
    MessageAttachments *make(const QList<Attachment> &attachments)
    {
        // The three members are given by position: preview, save, and the function that turns an
        // attachment id into an address.
        FileActions files {[this](const Attachment &a) { calls.append("preview:" + a.id); },
                           [this](const Attachment &a) { calls.append("save:" + a.id); },
                           [](const QString &id) { return "https://api.test" + MessagingRequests::attachmentDownload(id); }};
        auto *view = new MessageAttachments(attachments, files, &images, &host);
        host.resize(700, 600);
        // The host has no layout to size its children, so the view gets its height from its own
        // size hint.
        view->resize(600, view->sizeHint().height());
        host.show();
        return view;
    }

    QWidget host;
    ImageCache images;
    QStringList fetched;
    QStringList calls;
};

// Comparing ids checks the choice and the order of the tiles in one go, and a failure prints
// readable lists.
QStringList idsOf(const QList<AttachmentPicture *> &pictures)
{
    QStringList ids;
    for (const AttachmentPicture *picture : pictures)
        ids << picture->attachment().id;
    return ids;
}

QStringList idsOf(const QList<AttachmentChip *> &chips)
{
    QStringList ids;
    for (const AttachmentChip *chip : chips)
        ids << chip->attachment().id;
    return ids;
}

} // namespace

class TestMessageAttachments : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // No desktop icon theme: chips show the bundled symbols.
        QIcon::setThemeSearchPaths({});
        // Both settings hold for the whole process, so they are made once, before any chip asks
        // for an icon.
        QIcon::setThemeName(QString());
    }

    void picturesAndFiles_data()
    {
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QStringList>("pictures");
        QTest::addColumn<QSize>("tile");
        QTest::addColumn<QStringList>("chips");
        // A lone picture gets the large tile even when other files come with it; the size depends
        // on the number of pictures, not of attachments.
        QTest::newRow("one picture, two PDFs") << QStringList {"image/png", "application/pdf", "application/pdf"}
                                               << QStringList {"a0"} << QSize(260, 180) << QStringList {"a1", "a2"};
        QTest::newRow("three pictures") << QStringList {"image/jpeg", "image/png", "image/gif"}
                                        << QStringList {"a0", "a1", "a2"} << QSize(150, 110) << QStringList {};
        QTest::newRow("any image subtype") << QStringList {"image/svg+xml", "image/x-anything"} << QStringList {"a0", "a1"}
                                           << QSize(150, 110) << QStringList {};
        // The type is matched with regard to case, so these stay files. With no pictures the tile
        // size is not looked at, and an empty one will do.
        QTest::newRow("capitals are a file") << QStringList {"IMAGE/PNG", "Image/png"} << QStringList {} << QSize()
                                             << QStringList {"a0", "a1"};
        QTest::newRow("mixed, order kept") << QStringList {"text/plain", "image/png", "application/zip", "image/jpeg"}
                                           << QStringList {"a1", "a3"} << QSize(150, 110) << QStringList {"a0", "a2"};
    }

    void picturesAndFiles()
    {
        QFETCH(QStringList, types);
        QFETCH(QStringList, pictures);
        QFETCH(QSize, tile);
        QFETCH(QStringList, chips);
        AttachmentsRig rig;
        QList<Attachment> attachments;
        // Ids follow the position in the list, so "a2" in an expectation means the third type
        // given.
        for (int i = 0; i < types.size(); ++i)
            attachments << file(QStringLiteral("a%1").arg(i), types.at(i));
        MessageAttachments *view = rig.make(attachments);

        QCOMPARE(idsOf(view->pictures()), pictures);
        QCOMPARE(idsOf(view->chips()), chips);
        // Starts below zero so that a first tile at x 0 passes the comparison.
        int left = -1;
        for (AttachmentPicture *picture : view->pictures()) {
            QCOMPARE(picture->size(), tile);
            // One row, left to right.
            QCOMPARE(picture->y(), 0);
            QVERIFY(picture->x() > left);
            left = picture->x();
        }
        // Chips have to begin beneath the strip that holds the tiles. A strip 180 high at y 0 has
        // its bottom() at 179, so the first chip may start at 180. Without pictures, -1 lets it
        // start at 0.
        int top = view->pictures().isEmpty() ? -1 : view->pictures().first()->parentWidget()->geometry().bottom();
        for (AttachmentChip *chip : view->chips()) {
            QVERIFY(chip->y() > top);
            top = chip->y();
            QVERIFY(chip->width() <= AttachmentChip::maximumWidth);
        }
    }

    void actionsGoToTheFileActions()
    {
        AttachmentsRig rig;
        MessageAttachments *view = rig.make({file("pic", "image/png"), file("doc", "application/pdf")});
        AttachmentPicture *picture = view->pictures().first();
        AttachmentChip *chip = view->chips().first();

        picture->click();
        chip->previewButton()->click();
        chip->saveButton()->click();
        // A double click on the chip itself, near its left end, has to preview just as the button
        // does.
        QTest::mouseDClick(chip, Qt::LeftButton, {}, QPoint(20, chip->height() / 2));
        // The extra parentheses keep the macro from splitting the list at its commas.
        QCOMPARE(rig.calls, (QStringList {"preview:pic", "preview:doc", "save:doc", "preview:doc"}));

        rig.calls.clear();
        // The menu works from the actions handed to it, not from those of the view. The address
        // function stays empty because neither entry needs it.
        QMenu *menu = MessageAttachments::fileMenu(chip->attachment(), FileActions {
            [&rig](const Attachment &a) { rig.calls.append("preview:" + a.id); },
            [&rig](const Attachment &a) { rig.calls.append("save:" + a.id); }, {}}, chip);
        QStringList texts;
        for (QAction *action : menu->actions()) {
            texts << action->text();
            action->trigger();
        }
        QCOMPARE(texts, (QStringList {"Preview", "Save…"}));
        QCOMPARE(rig.calls, (QStringList {"preview:doc", "save:doc"}));
        QCOMPARE(picture->contextMenuPolicy(), Qt::CustomContextMenu);
        QCOMPARE(chip->contextMenuPolicy(), Qt::CustomContextMenu);
    }

    void picturesLoadOnceFromTheirAttachmentAddress()
    {
        AttachmentsRig rig;
        MessageAttachments *first = rig.make({file("a/1", "image/png", "photo.png")});
        AttachmentPicture *picture = first->pictures().first();
        // The slash in the id must be escaped as %2F, or it would divide the address into one
        // segment too many.
        QCOMPARE(picture->url(), QStringLiteral("https://api.test/api/v1/messaging/attachments/a%2F1"));
        QCOMPARE(picture->toolTip(), QStringLiteral("photo.png"));
        QCOMPARE(picture->accessibleName(), QStringLiteral("Picture photo.png. Open"));
        QTRY_VERIFY(!picture->image().isNull());
        // Drawn filling the tile, not letterboxed in it.
        const QImage shown = picture->grab().toImage();
        // Fitted whole into a 260 by 180 tile, the 2:1 picture would be 260 by 130 with bands of
        // 25 above and below, so (130, 4) and (240, 170) would not be red.
        for (const QPoint at : {QPoint(130, 4), QPoint(130, 90), QPoint(20, 90), QPoint(240, 170)})
            QCOMPARE(QColor(shown.pixel(at)).name(), QStringLiteral("#ff0000"));

        // Seen again (the row scrolled back into view): at once, from memory.
        MessageAttachments *again = rig.make({file("a/1", "image/png", "photo.png")});
        // Checked without waiting: the second view must have its picture as soon as it is built.
        QVERIFY(!again->pictures().first()->image().isNull());
        QCOMPARE(rig.fetched, QStringList {picture->url()});
    }

    void chipShowsIconNameAndSize_data()
    {
        // The type column is the one expected to be derived from the name, not the one the
        // attachment carries.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("PDF") << "Q3 review.pdf" << "application/pdf" << "doc.text";
        QTest::newRow("text") << "notes.txt" << "text/plain" << "doc.text";
        QTest::newRow("archive") << "photos.zip" << "application/zip" << "doc.zipper";
        QTest::newRow("no extension") << "README" << "application/octet-stream" << "doc";
        QTest::newRow("unknown extension") << "data.qqqzz" << "application/octet-stream" << "doc";
    }

    void chipShowsIconNameAndSize()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QString, symbol);
        AttachmentsRig rig;
        // The server's content type plays no part in the icon: the name's extension does.
        MessageAttachments *view = rig.make({file("f", "application/x-whatever", name, 2'540'000)});
        AttachmentChip *chip = view->chips().first();
        auto *icon = chip->findChild<QLabel *>("fileIcon");
        QCOMPARE(icon->property("contentType").toString(), type);
        QCOMPARE(icon->property("symbol").toString(), symbol);
        QCOMPARE(chip->findChild<QLabel *>("fileName")->toolTip(), name);
        // The expected text comes from the same formatter, so this checks which size is shown and
        // not how sizes are written.
        QCOMPARE(chip->findChild<QLabel *>("fileSize")->text(), Format::fileSize(2'540'000));
        QCOMPARE(chip->previewButton()->property("symbol").toString(), QStringLiteral("eye"));
        QCOMPARE(chip->previewButton()->toolTip(), QStringLiteral("Preview"));
        // The file name is part of the spoken name, since a message with several chips would
        // otherwise have several identical buttons.
        QCOMPARE(chip->previewButton()->accessibleName(), QStringLiteral("Preview ") + name);
        QCOMPARE(chip->saveButton()->property("symbol").toString(), QStringLiteral("arrow.down.circle"));
        QCOMPARE(chip->saveButton()->toolTip(), QStringLiteral("Save"));
        QCOMPARE(chip->saveButton()->accessibleName(), QStringLiteral("Save ") + name);
    }
};

IVRA_TEST(TestMessageAttachments)
#include "tst_messageattachments.moc"
