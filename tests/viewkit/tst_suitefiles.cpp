/*
 * These tests cover cleaning names, picking, downloading and saving, with a real client over a
 * fake transport and real files on disk. FilesRig holds both the server's replies and the dialogs'
 * answers: a test sets them, awaits the task, then inspects the disk and the recorded requests.
 * Temporary copies share one private folder across tests, so a test that counts its contents
 * compares before and after, and one that moves it puts it back. Failures arrive as APIError, and
 * those tests also check what was left on disk.
 */
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include "service/APIClient.h"
#include "viewkit/SuiteFiles.h"
#include "FakeDialogs.h"
#include "support/FakeTransport.h"
#include "support/FileSizeLimit.h"
#include "support/Files.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using namespace TestSupport;

namespace {

// A real client over a fake transport, and dialogs that answer from the test.
struct FilesRig : FakeDialogs {
    // Shared with the client below, which is why it is declared first; the test keeps its own
    // pointer to change the handler and read the requests.
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    APIClient api {QUrl(QStringLiteral("http://127.0.0.1:9/api/v1")), transport};
    // Stays at -1 until a dialog is asked, which tells "no dialog" apart from "a dialog before any
    // request", 0.
    int requestsWhenAsked = -1;

    FilesRig()
    {
        onAsked = [this] { requestsWhenAsked = int(transport->requests.size()); };
    }

    void serve(const QByteArray &bytes)
    {
        // The bytes are captured by value, so the handler can answer any number of requests after
        // the caller's array is gone.
        transport->handler = [bytes](const HTTPRequest &) { return FakeTransport::reply(200, bytes); };
    }
};

QStringList subfolders(const QString &folder)
{
    // Hidden folders are listed too, so a leftover whose name starts with a dot would be noticed.
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
}

// Sets the process umask for one scope.
struct UmaskScope {
    mode_t saved;
    // umask sets the new mask and returns the old one in a single call. The mask belongs to the
    // whole process, so the destructor must put it back even when a check returns early or an
    // exception passes through.
    explicit UmaskScope(mode_t mask) : saved(::umask(mask)) { }
    ~UmaskScope() { ::umask(saved); }
};

} // namespace

class TestSuiteFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("clean");
        QTest::newRow("slash") << "a/b.pdf" << "a-b.pdf";
        QTest::newRow("single slash") << "/" << "-";
        QTest::newRow("empty") << "" << "file";
        QTest::newRow("dot") << "." << "file";
        QTest::newRow("dot dot") << ".." << "file";
        // Only the slashes change, each to a dash. The dots may stay, because without separators
        // they can no longer lead out of a folder.
        QTest::newRow("climbing") << "../../.bashrc" << "..-..-.bashrc";
        QTest::newRow("control characters") << "a\nb\tc\x7f.txt" << "abc.txt";
        QTest::newRow("C1 control") << QString("x\u0085y") << "xy";
        QTest::newRow("only controls") << "\r\n" << "file";
        // Control characters have to go before the check for dots: removing the newline leaves
        // "..", which must then become "file". With the steps the other way round, ".." would get
        // through.
        QTest::newRow("dots around controls") << ".\n." << "file";
        QTest::newRow("plain") << "Quarterly report (final).pdf" << "Quarterly report (final).pdf";
        // The emoji lies outside the basic plane and takes two UTF-16 units in a QString, so a
        // filter that works unit by unit must keep both halves.
        QTest::newRow("accents and emoji") << QString("Résumé \U0001F600.txt") << QString("Résumé \U0001F600.txt");
    }

    void cleanName()
    {
        QFETCH(QString, name);
        QFETCH(QString, clean);
        QCOMPARE(SuiteFiles::cleanName(name), clean);
    }

    void nameFiltersFollowTheMimeDatabase()
    {
        const QStringList filters =
            SuiteFiles::nameFilters({QStringLiteral("application/pdf"), QStringLiteral("image/png"), QStringLiteral("no/such-type")});
        // One combined filter comes first, then one for each type the MIME database knows; the
        // unknown type adds neither a pattern nor an entry. A single type needs no combined
        // filter, hence the size of 1 further down.
        QCOMPARE(filters.size(), 3);
        QVERIFY2(filters.at(0).endsWith(QStringLiteral("(*.pdf *.png)")), qPrintable(filters.at(0)));
        QVERIFY(filters.at(1).contains(QStringLiteral("*.pdf")));
        QVERIFY(filters.at(2).contains(QStringLiteral("*.png")));

        const QStringList one = SuiteFiles::nameFilters({QStringLiteral("application/pdf")});
        QCOMPARE(one.size(), 1);
        QVERIFY(one.at(0).contains(QStringLiteral("*.pdf")));
        QVERIFY(SuiteFiles::nameFilters({}).isEmpty());
    }

    void pickGivesTheChosenFileOrNothing()
    {
        FilesRig rig;
        rig.openAnswer = QStringLiteral("/home/ada/report.pdf");
        QCOMPARE(SuiteFiles::pick({QStringLiteral("application/pdf")}), QUrl::fromLocalFile(QStringLiteral("/home/ada/report.pdf")));
        QCOMPARE(rig.filtersAsked.size(), 1);
        QVERIFY(rig.filtersAsked.at(0).at(0).contains(QStringLiteral("*.pdf")));
        // An empty answer stands for a cancelled dialog, which pick turns into nullopt.
        rig.openAnswer.reset();
        QCOMPARE(SuiteFiles::pick({QStringLiteral("application/pdf")}), std::nullopt);
    }

    void temporaryCopiesGetPrivateFoldersOfTheirOwn_data()
    {
        QTest::addColumn<int>("mask");
        QTest::newRow("loose umask") << 0;
        // This mask takes away the owner's write bit as well: a folder made with 0700 would come
        // out as 0700 & ~0277 = 0500, and no file could be created in it. With the loose mask
        // nothing is removed, so the mode asked for must itself be private.
        QTest::newRow("strict umask") << 0277;
    }

    void temporaryCopiesGetPrivateFoldersOfTheirOwn()
    {
        QFETCH(int, mask);
        FilesRig rig;
        rig.serve("%PDF-bytes");
        QUrl first;
        QUrl second;
        {
            // The mask covers only the making of the copies and is restored before the checks.
            UmaskScope umask(mode_t(mask & 0777));
            first = awaitTask(SuiteFiles::temporary(rig.api, QStringLiteral("/api/v1/files/f1/download"), QStringLiteral("a/b.pdf")));
            // The same path and name again: the second copy must be fetched anew and must not land
            // on the first.
            second = awaitTask(SuiteFiles::temporary(rig.api, QStringLiteral("/api/v1/files/f1/download"), QStringLiteral("a/b.pdf")));
        }
        QCOMPARE(rig.transport->requests.size(), 2);
        QCOMPARE(rig.transport->requests.at(0).url.path(), QStringLiteral("/api/v1/files/f1/download"));

        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        const QString folder = SuiteFiles::privateFolder();
        QCOMPARE(folder, QDir(cache).filePath(QStringLiteral("ivra-files")));
        QCOMPARE(modeOf(folder), 0700);

        // Upper-case digits without braces, unlike the text QUuid gives by default, which is
        // lower-case and braced.
        const QRegularExpression uuid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
        QStringList seen;
        for (const QUrl &copy : {first, second}) {
            const QFileInfo file(copy.toLocalFile());
            QCOMPARE(file.fileName(), QStringLiteral("a-b.pdf"));
            // The layout is private folder, then a UUID folder, then the cleaned name, so the
            // private folder is two levels above the file.
            QCOMPARE(QFileInfo(file.absolutePath()).absolutePath(), folder);
            QVERIFY2(uuid.match(file.dir().dirName()).hasMatch(), qPrintable(file.dir().dirName()));
            QCOMPARE(modeOf(file.absolutePath()), 0700);
            QCOMPARE(contents(file.filePath()), QByteArray("%PDF-bytes"));
            seen.append(file.absolutePath());
        }
        QVERIFY(seen.at(0) != seen.at(1));
    }

    void thePrivateFolderIsMadePrivateOrRefused()
    {
        FilesRig rig;
        rig.serve("bytes");
        const QString folder = SuiteFiles::privateFolder();
        // Opens the folder to others, so the next copy has to tighten it again rather than trust
        // the mode it finds.
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        awaitTask(SuiteFiles::temporary(rig.api, QStringLiteral("/f"), QStringLiteral("x")));
        QCOMPARE(modeOf(folder), 0700);

        // A link put in its place is not followed.
        QTemporaryDir elsewhere;
        const QString aside = folder + QStringLiteral(".aside");
        // The real folder is moved aside, not deleted, because other tests use it and its earlier
        // copies.
        QVERIFY(QDir().rename(folder, aside));
        QVERIFY(QFile::link(elsewhere.path(), folder));
        QVERIFY_THROWS_EXCEPTION(APIError, awaitTask(SuiteFiles::temporary(rig.api, QStringLiteral("/f"), QStringLiteral("x"))));
        QVERIFY(entries(elsewhere.path()).isEmpty());
        // The one request belongs to the first copy above, so the folder is checked before
        // anything is sent.
        QCOMPARE(rig.transport->requests.size(), 1);  // nothing fetched for the refused copy
        // Removes the link itself, not the folder it points to. This has to come first, since the
        // rename needs the name to be free.
        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().rename(aside, folder));
    }

    void aFailedDownloadLeavesNoFile_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::newRow("server error") << false;
        QTest::newRow("no connection") << true;
    }

    void aFailedDownloadLeavesNoFile()
    {
        QFETCH(bool, offline);
        FilesRig rig;
        // The two rows fail at different depths: one throws before there is any reply, the other
        // delivers a complete reply with an error status and a JSON body.
        rig.transport->handler = [offline](const HTTPRequest &) -> HTTPReply {
            if (offline)
                throw TransportError("offline");
            return FakeTransport::reply(500, "{\"error\":{\"code\":\"X\",\"message\":\"Broken.\"}}");
        };
        const QString folder = SuiteFiles::privateFolder();
        // Other tests may have left copies here, so only folders added after this point count.
        const QStringList before = subfolders(folder);
        try {
            awaitTask(SuiteFiles::temporary(rig.api, QStringLiteral("/f"), QStringLiteral("report.pdf")));
            QFAIL("the download should fail");
        } catch (const APIError &error) {
            // The server's own message reaches the caller, while the transport's "offline" text is
            // replaced by the general network message.
            QCOMPARE(error.message, offline ? APIError::network().message : QStringLiteral("Broken."));
        }
        QStringList added = subfolders(folder);
        for (const QString &old : before)
            added.removeAll(old);
        // The copy's own folder is made and stays behind after the failure, but it must be empty:
        // no partial file.
        QCOMPARE(added.size(), 1);
        QCOMPARE(entries(QDir(folder).filePath(added.at(0))), QStringList());
    }

    void cancellingTheSaveDialogSendsNothing()
    {
        FilesRig rig;
        // The rig has no save answer set, which counts as cancelling. The dialog was still offered
        // the cleaned name.
        awaitTask(SuiteFiles::save(rig.api, QStringLiteral("/f"), QStringLiteral("a/b.pdf")));
        QCOMPARE(rig.proposedNames, QStringList {QStringLiteral("a-b.pdf")});
        QVERIFY(rig.transport->requests.isEmpty());
    }

    void saveReplacesTheChosenFileInOneStep()
    {
        FilesRig rig;
        rig.serve("new contents");
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("report.pdf"));
        writeText(target, "old contents");
        // A second name of the old file: an in-place write would change it too.
        QVERIFY(::link(QFile::encodeName(target).constData(), QFile::encodeName(dir.filePath("old")).constData()) == 0);
        rig.saveAnswer = target;

        QList<std::pair<qint64, qint64>> progress;
        awaitTask(SuiteFiles::save(rig.api, QStringLiteral("/api/v1/files/f1/download"), QStringLiteral("report.pdf"),
                                   nullptr, [&progress](qint64 received, qint64 total) { progress.append({received, total}); }));
        QCOMPARE(rig.requestsWhenAsked, 0);  // the place is chosen before the download
        QCOMPARE(rig.transport->requests.size(), 1);
        QCOMPARE(contents(target), QByteArray("new contents"));
        // "new contents" is 12 bytes long and arrives in one piece, so there is a single report of
        // 12 out of 12.
        QCOMPARE(progress, (QList<std::pair<qint64, qint64>> {{12, 12}}));
        QCOMPARE(contents(dir.filePath("old")), QByteArray("old contents"));
        // No working file may remain beside the target once it has been replaced.
        QCOMPARE(entries(dir.path()), (QStringList {QStringLiteral("old"), QStringLiteral("report.pdf")}));
    }

    // Whatever is saved or kept as a temporary copy is never a program, even in place of one.
    void savedFilesAreNeverExecutable_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("saved download") << "save";
        QTest::newRow("written bytes") << "write";
        QTest::newRow("copied file") << "copy";
        QTest::newRow("temporary copy") << "temporary";
    }

    void savedFilesAreNeverExecutable()
    {
        QFETCH(QString, how);
        FilesRig rig;
        rig.serve("#!/bin/sh\necho hi\n");
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("tool"));
        writeText(target, "old");
        // These flags add up to 0755, so the file being replaced is itself executable.
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                  | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        const QString source = dir.filePath(QStringLiteral("source"));
        writeText(source, "#!/bin/sh\necho hi\n");
        rig.saveAnswer = target;

        QString written = target;
        if (how == "save")
            awaitTask(SuiteFiles::save(rig.api, QStringLiteral("/f"), QStringLiteral("tool")));
        else if (how == "write")
            SuiteFiles::writeFile(target, "#!/bin/sh\necho hi\n");
        else if (how == "copy")
            SuiteFiles::copyFile(source, target);
        else
            written = awaitTask(SuiteFiles::temporary(rig.api, QStringLiteral("/f"), QStringLiteral("tool"))).toLocalFile();
        QCOMPARE(contents(written), QByteArray("#!/bin/sh\necho hi\n"));
        QCOMPARE(modeOf(written) & 0111, 0);
        // Dropping the executable bits must not cost the owner reading or writing.
        QCOMPARE(modeOf(written) & 0600, 0600);
        // A temporary copy replaces no file and so has no old mode to carry over. For the others,
        // 0755 & ~0111 = 0644.
        if (how != "temporary")
            QCOMPARE(modeOf(written), 0644);  // the old file's mode, less its executable bits
    }

    void aShortWriteIsNeverCommitted_data()
    {
        QTest::addColumn<bool>("copy");
        QTest::newRow("bytes") << false;
        QTest::newRow("copy of a file") << true;
    }

    // A full disk: the write stops part way. The old file stays, and nothing is left beside it.
    void aShortWriteIsNeverCommitted()
    {
        QFETCH(bool, copy);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("report.pdf"));
        writeText(target, "old");
        // The source has a folder of its own, so the listing of the target's folder shows only the
        // target and anything left over.
        QTemporaryDir sourceDir;
        const QString source = sourceDir.filePath(QStringLiteral("new.pdf"));
        writeText(source, "new contents, longer than the limit");
        // Starts empty, so a write that wrongly succeeds fails the comparison below instead of
        // passing unnoticed.
        std::optional<QString> failure;
        {
            // The 35 bytes to be written exceed the limit of 8. Both files are written before it
            // applies, and it ends with this scope, ahead of the checks.
            FileSizeLimit limit(8);
            try {
                if (copy)
                    SuiteFiles::copyFile(source, target);
                else
                    SuiteFiles::writeFile(target, "new contents, longer than the limit");
            } catch (const APIError &error) {
                failure = error.message;
            }
        }
        // The text in parentheses is the system's wording for EFBIG, so the cause of the failed
        // write has to survive until the message is built.
        QCOMPARE(failure, std::optional(QStringLiteral("Couldn't save the file (File too large).")));
        QCOMPARE(contents(target), QByteArray("old"));
        QCOMPARE(entries(dir.path()), QStringList {QStringLiteral("report.pdf")});
    }

    void saveReportsAPlaceThatCannotBeWritten_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("missing folder") << "missing/report.pdf";
        QTest::newRow("a file for a folder") << "plain/report.pdf";
        QTest::newRow("read-only folder") << "locked/report.pdf";
    }

    void saveReportsAPlaceThatCannotBeWritten()
    {
        QFETCH(QString, where);
        // Root ignores the folder's permission bits, so the write would succeed and the row would
        // prove nothing.
        if (where.startsWith(QLatin1String("locked")) && ::geteuid() == 0)
            QSKIP("permissions do not stop root");
        FilesRig rig;
        rig.serve("new contents");
        QTemporaryDir dir;
        writeText(dir.filePath("plain"), "a file");
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("locked")));
        // Must be written before the folder is locked on the next line.
        writeText(dir.filePath("locked/report.pdf"), "old contents");
        // Read and execute let the owner list and enter the folder, but not create or rename
        // anything in it, which a replacement needs.
        QVERIFY(QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner));
        rig.saveAnswer = dir.filePath(where);

        try {
            awaitTask(SuiteFiles::save(rig.api, QStringLiteral("/f"), QStringLiteral("report.pdf")));
            QFAIL("the write should fail");
        } catch (const APIError &error) {
            // Only the start is compared, because the reason differs from row to row.
            QVERIFY2(error.message.startsWith(QStringLiteral("Couldn't save the file")), qPrintable(error.message));
        }
        QCOMPARE(contents(dir.filePath("locked/report.pdf")), QByteArray("old contents"));
        QCOMPARE(entries(dir.filePath("locked")), QStringList {QStringLiteral("report.pdf")});
        // Gives back the write bit so that QTemporaryDir can delete the folder's contents when it
        // goes out of scope.
        QVERIFY(QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
};

IVRA_TEST(TestSuiteFiles)
#include "tst_suitefiles.moc"
