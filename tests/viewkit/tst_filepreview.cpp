/*
 * Runs the file preview against small real files. FilePreview::kindOf sorts a file by name and
 * content, and the constructor builds the matching view or, for the rest, a button that hands the
 * file to the desktop. canRun overrides that offer: a file that could start a program may only be
 * saved. Saving goes through FakeDialogs, whose answer each test sets before it calls saveCopy,
 * and a failure ends up in problem() and in the error line.
 */
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPdfView>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include "viewkit/ErrorText.h"
#include "viewkit/FilePreview.h"
#include "FakeDialogs.h"
#include "support/Files.h"
#include "support/TestMain.h"

// Lets the enum be used as a test data column and be fetched again.
Q_DECLARE_METATYPE(FilePreview::Kind)

using TestSupport::contents;

namespace {

// One file of each sort in a throw-away folder.
struct SampleFiles {
    // The folder is removed together with this object, so paths from path() are valid only while
    // the object lives.
    QTemporaryDir dir;

    QString path(const QString &name) const { return dir.filePath(name); }

    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    SampleFiles()
    {
        // Painter and writer end with each round, the painter first. That finishes the PDF, so the
        // file is complete before a test reads it.
        for (const QString &name : {QStringLiteral("doc.pdf"), QStringLiteral("SHOUTED.Pdf")}) {
            QPdfWriter writer(path(name));
            QPainter painter(&writer);
            painter.drawText(200, 200, QStringLiteral("Hello"));
        }
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        picture.save(path(QStringLiteral("scan.png")));
        write(QStringLiteral("notes.txt"), "first line\nsecond line\n");
        write(QStringLiteral("README"), "Plain words without a name ending, long enough to be seen as text.\n");
        // The name contains ".pdf" but ends in ".zip", so a search for ".pdf" anywhere in it would
        // choose the wrong view. The length is passed because the bytes are data and not a C
        // string.
        write(QStringLiteral("report.pdf.zip"), QByteArray("PK\x03\x04", 4) + QByteArray(60, '\0'));
        // The data contains zero bytes, so without the explicit length of 7 it would end at the
        // first one and the file would be empty.
        write(QStringLiteral("data.bin"), QByteArray("\x00\x01\x02\xff\xfe\x00\x10", 7).repeated(40));
        write(QStringLiteral("fake.png"), "not a picture at all");
        write(QStringLiteral("broken.pdf"), "not a PDF either");
    }
};

// Receives what the preview hands to the desktop.
class DesktopCatcher : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    // Has to be a slot in a class with Q_OBJECT, because QDesktopServices calls its handler by the
    // name given as a string.
    void open(const QUrl &url) { opened.append(url); }
};

} // namespace

class TestFilePreview : public QObject {
    Q_OBJECT

    SampleFiles files;

private Q_SLOTS:
    void kindByFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<FilePreview::Kind>("kind");
        QTest::newRow("pdf") << "doc.pdf" << FilePreview::Kind::pdf;
        QTest::newRow("pdf in mixed case") << "SHOUTED.Pdf" << FilePreview::Kind::pdf;
        QTest::newRow("picture") << "scan.png" << FilePreview::Kind::picture;
        QTest::newRow("text") << "notes.txt" << FilePreview::Kind::text;
        QTest::newRow("text without extension") << "README" << FilePreview::Kind::text;
        QTest::newRow("pdf inside a zip") << "report.pdf.zip" << FilePreview::Kind::other;
        QTest::newRow("binary") << "data.bin" << FilePreview::Kind::other;
        // A picture's name is not enough: the content must be readable as one. Compare
        // "broken.pdf" below, which kindOf() still calls a PDF.
        QTest::newRow("picture name, no picture") << "fake.png" << FilePreview::Kind::other;
    }

    void kindByFile()
    {
        QFETCH(QString, name);
        QFETCH(FilePreview::Kind, kind);
        QCOMPARE(FilePreview::kindOf(files.path(name)), kind);
        FilePreview preview(QUrl::fromLocalFile(files.path(name)), name);
        QCOMPARE(preview.kind(), kind);
        // Each view must be there for its own kind and absent for the others, so a preview that
        // built two of them would fail.
        QCOMPARE(preview.findChild<QPdfView *>() != nullptr, kind == FilePreview::Kind::pdf);
        QCOMPARE(preview.findChild<QPlainTextEdit *>() != nullptr, kind == FilePreview::Kind::text);
        QCOMPARE(preview.findChild<QPushButton *>(QStringLiteral("openWith")) != nullptr, kind == FilePreview::Kind::other);
    }

    void anUnreadablePdfFallsBackToOpenWith()
    {
        // kindOf() goes by the name here, and only loading the document shows that it can't be
        // read. The preview's own kind() may thus differ from kindOf() for the same path, and code
        // that asks what is on screen needs kind().
        QCOMPARE(FilePreview::kindOf(files.path(QStringLiteral("broken.pdf"))), FilePreview::Kind::pdf);
        FilePreview preview(QUrl::fromLocalFile(files.path(QStringLiteral("broken.pdf"))), QStringLiteral("broken.pdf"));
        QCOMPARE(preview.kind(), FilePreview::Kind::other);
        QVERIFY(preview.findChild<QPushButton *>(QStringLiteral("openWith")));
    }

    void textShowsItsContentUpToTheLimit()
    {
        FilePreview small(QUrl::fromLocalFile(files.path(QStringLiteral("notes.txt"))), QStringLiteral("notes.txt"));
        auto *text = small.findChild<QPlainTextEdit *>();
        QVERIFY(text->isReadOnly());
        QCOMPARE(text->toPlainText(), QStringLiteral("first line\nsecond line\n"));
        QVERIFY(!small.findChild<QLabel *>(QStringLiteral("partial")));

        // Ten bytes over the limit. They are plain ASCII, so bytes and characters count the same
        // and the text shown is exactly textLimit long.
        files.write(QStringLiteral("long.txt"), QByteArray(FilePreview::textLimit + 10, 'x'));
        FilePreview large(QUrl::fromLocalFile(files.path(QStringLiteral("long.txt"))), QStringLiteral("long.txt"));
        QCOMPARE(large.findChild<QPlainTextEdit *>()->toPlainText().size(), FilePreview::textLimit);
        QVERIFY(large.findChild<QLabel *>(QStringLiteral("partial")));
    }

    void openWithHandsTheFileToTheDesktop()
    {
        DesktopCatcher catcher;
        // The handler is registered for the whole process, so it is removed again right after the
        // click, before the local catcher goes away.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        FilePreview preview(QUrl::fromLocalFile(files.path(QStringLiteral("data.bin"))), QStringLiteral("data.bin"));
        preview.findChild<QPushButton *>(QStringLiteral("openWith"))->click();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(catcher.opened, QList<QUrl> {QUrl::fromLocalFile(files.path(QStringLiteral("data.bin")))});
    }

    void runnableFilesAreOnlySaved_data()
    {
        // The literal is split because E and F are hex digits: written as one, the escape would
        // run on into "E" and change the bytes.
        QByteArray elf("\x7f" "ELF\x02\x01\x01", 7);
        elf.append(QByteArray(9, '\0')).append(QByteArray("\x02\x00\x3e\x00\x01\x00\x00\x00", 8)).append(QByteArray(48, '\0'));
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("executableBit");
        QTest::newRow("launcher") << "tool.desktop" << QByteArray("[Desktop Entry]\nType=Application\nExec=sh -c x\n") << false;
        // The harmless name ending must not decide: the content alone makes this a launcher. The
        // row "program named as text" does the same for a binary.
        QTest::newRow("launcher named as text")
            << "entry.txt" << QByteArray("[Desktop Entry]\nType=Application\nName=x\nExec=sh -c x\n") << false;
        QTest::newRow("shebang, no name ending") << "tool" << QByteArray("#!/bin/sh\necho hi\n") << false;
        // The reverse case: the content has no shebang line, so only the name ending shows that it
        // is a script.
        QTest::newRow("shell script by name") << "run.sh" << QByteArray("echo hi\n") << false;
        QTest::newRow("python script by name") << "job.py" << QByteArray("print(1)\n") << false;
        QTest::newRow("program named as text") << "notes2.txt" << elf << false;
        QTest::newRow("AppImage") << "Tool-x86_64.AppImage" << elf << false;
        // Neither name nor content gives this one away. The owner's execute permission is enough.
        QTest::newRow("executable bit") << "plain.dat" << QByteArray("just words\n") << true;
    }

    void runnableFilesAreOnlySaved()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, executableBit);
        QTemporaryDir dir;
        // The inner block closes the file, which writes out its buffered bytes before the
        // permissions are set and canRun() reads it.
        const QString path = dir.filePath(name);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        if (executableBit)
            QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner));
        QVERIFY(FilePreview::canRun(path));

        // A script may be shown as text; whatever is not shown offers saving alone.
        FilePreview preview(QUrl::fromLocalFile(path), name);
        // This holds for every row, including those whose kind is other, where the button would
        // normally appear.
        QVERIFY(!preview.findChild<QPushButton *>(QStringLiteral("openWith")));
        QVERIFY(preview.findChild<QPushButton *>(QStringLiteral("saveCopy")));
        auto *note = preview.findChild<QLabel *>(QStringLiteral("onlySave"));
        // The note explains why opening is not offered, so it belongs only where no content is
        // shown. A script displayed as text goes without it.
        QCOMPARE(note != nullptr, preview.kind() == FilePreview::Kind::other);
        if (note)
            QCOMPARE(note->text(), QStringLiteral("It could run a program on your computer, so it can only be saved."));
    }

    void harmlessFilesAreNotRunnable()
    {
        // The counterpart to the rows above: unknown binary data and archives are not taken for
        // programs, so they keep the button for opening.
        for (const QString &name : {QStringLiteral("data.bin"), QStringLiteral("report.pdf.zip"), QStringLiteral("notes.txt"),
                                    QStringLiteral("scan.png"), QStringLiteral("README")})
            QVERIFY2(!FilePreview::canRun(files.path(name)), qPrintable(name));
    }

    void sheetShape()
    {
        FilePreview preview(QUrl::fromLocalFile(files.path(QStringLiteral("doc.pdf"))), QStringLiteral("doc.pdf"));
        QCOMPARE(preview.minimumSize(), QSize(720, 560));
        QCOMPARE(preview.windowModality(), Qt::WindowModal);
        QCOMPARE(preview.findChild<QPushButton *>(QStringLiteral("saveCopy"))->text(), QStringLiteral("Save…"));
        QCOMPARE(preview.findChild<QPushButton *>(QStringLiteral("close"))->text(), QStringLiteral("Close"));
        QCOMPARE(preview.findChild<QLabel *>(QStringLiteral("title"))->accessibleName(), QStringLiteral("doc.pdf"));
    }

    void closeAndEscapeDismiss_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Close") << false;
        QTest::newRow("Escape") << true;
    }

    void closeAndEscapeDismiss()
    {
        QFETCH(bool, escape);
        QWidget window;
        window.resize(800, 640);
        window.show();
        // Created with new, as the window owns it and deletes it at the end of the test.
        auto *preview = new FilePreview(QUrl::fromLocalFile(files.path(QStringLiteral("notes.txt"))),
                                        QStringLiteral("notes.txt"), &window);
        preview->open();
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        // Escape goes to the text field and not to the dialog, since that is where the focus would
        // be while reading. The read-only field must let the key through.
        if (escape)
            QTest::keyClick(preview->findChild<QPlainTextEdit *>(), Qt::Key_Escape);
        else
            preview->findChild<QPushButton *>(QStringLiteral("close"))->click();
        QVERIFY(!preview->isVisible());
        // Closing counts as rejected either way, so a caller can't tell the button from the key.
        QCOMPARE(preview->result(), int(QDialog::Rejected));
    }

    void saveCopyReplacesTheChosenFile()
    {
        FakeDialogs dialogs;
        QTemporaryDir target;
        const QString chosen = target.filePath(QStringLiteral("copy.pdf"));
        {
            QFile old(chosen);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        // A second hard link to the old file tells replacing from overwriting. If the copy were
        // written into the existing file, its content would change under both names; a new file
        // put in its place leaves "old" as it was.
        QVERIFY(::link(QFile::encodeName(chosen).constData(), QFile::encodeName(target.filePath("old")).constData()) == 0);
        FilePreview preview(QUrl::fromLocalFile(files.path(QStringLiteral("doc.pdf"))), QStringLiteral("a/b.pdf"));

        preview.saveCopy();  // cancelled: nothing happens
        QCOMPARE(contents(chosen), QByteArray("old"));

        dialogs.saveAnswer = chosen;
        preview.findChild<QPushButton *>(QStringLiteral("saveCopy"))->click();
        // Two entries, since the cancelled attempt had also asked for a place. The slash in
        // "a/b.pdf" becomes a dash, as it would otherwise name a folder.
        QCOMPARE(dialogs.proposedNames, (QStringList {QStringLiteral("a-b.pdf"), QStringLiteral("a-b.pdf")}));
        QCOMPARE(contents(chosen), contents(files.path(QStringLiteral("doc.pdf"))));
        QCOMPARE(contents(target.filePath("old")), QByteArray("old"));
        QCOMPARE(preview.problem(), std::nullopt);
    }

    void aFailedCopyIsReported()
    {
        FakeDialogs dialogs;
        QTemporaryDir target;
        // The folder "missing" is never created, so the file can't be opened for writing there.
        dialogs.saveAnswer = target.filePath(QStringLiteral("missing/copy.pdf"));
        FilePreview preview(QUrl::fromLocalFile(files.path(QStringLiteral("doc.pdf"))), QStringLiteral("doc.pdf"));
        preview.saveCopy();
        // Stops the test when there is no problem, because the next line dereferences the
        // optional.
        QVERIFY(preview.problem());
        QVERIFY2(preview.problem()->startsWith(QStringLiteral("Couldn't save the file")), qPrintable(*preview.problem()));
        auto *shown = preview.findChild<ErrorText *>();
        // The preview itself was never shown, so isVisible() would be false in any case.
        // isHidden() tells whether the line itself is hidden.
        QVERIFY(!shown->isHidden());
        QCOMPARE(shown->text(), *preview.problem());

        // The next copy that works clears it.
        dialogs.saveAnswer = target.filePath(QStringLiteral("copy.pdf"));
        preview.saveCopy();
        QCOMPARE(preview.problem(), std::nullopt);
        QVERIFY(shown->isHidden());
    }

    void picturesFitWithoutGrowing_data()
    {
        QTest::addColumn<QSizeF>("image");
        QTest::addColumn<QRectF>("frame");
        QTest::addColumn<QRectF>("placed");
        // The smaller ratio wins: 400 / 2000 = 0.2 against 400 / 1000 = 0.4, which gives 400 x
        // 200. The height left over is halved, so y = (400 - 200) / 2 = 100.
        QTest::newRow("wide, scaled down") << QSizeF(2000, 1000) << QRectF(0, 0, 400, 400) << QRectF(0, 100, 400, 200);
        // The scale is 200 / 400 = 0.5, giving 50 x 200. The frame's own offset is added: x = 10 +
        // (200 - 50) / 2 = 85.
        QTest::newRow("tall, scaled down") << QSizeF(100, 400) << QRectF(10, 10, 200, 200) << QRectF(85, 10, 50, 200);
        // The frame would allow ten times the size, but the scale stops at 1. Only the centring is
        // left: (400 - 40) / 2 = 180 and (300 - 20) / 2 = 140.
        QTest::newRow("small, kept") << QSizeF(40, 20) << QRectF(0, 0, 400, 300) << QRectF(180, 140, 40, 20);
        // A picture without a size has no ratio to scale by, so the answer is an empty rectangle
        // at the origin and not a point in the middle of the frame.
        QTest::newRow("empty") << QSizeF(0, 0) << QRectF(0, 0, 400, 300) << QRectF();
    }

    void picturesFitWithoutGrowing()
    {
        QFETCH(QSizeF, image);
        QFETCH(QRectF, frame);
        QFETCH(QRectF, placed);
        QCOMPARE(FilePreview::pictureRect(image, frame), placed);
    }
};

IVRA_TEST(TestFilePreview)
#include "tst_filepreview.moc"
