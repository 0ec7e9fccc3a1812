// The sharing panel: the exact bodies of a sharing save and a public-link change, the add area as
// rows come and go, rows of an access outside the roles, the reply's list replacing edits, and
// failures of the people, the save and the link.
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "WriterPanelRig.h"
#include "service/SuitePerson.h"
#include "support/TestMain.h"
#include "support/Wait.h"
#include "viewkit/ErrorText.h"
#include "viewkit/PublicLinkControl.h"
#include "writer/WriterSharingPanel.h"

using namespace WriterPanelTests;

namespace {

// The people list: Bea, Cy and Di; Bea can edit already, and Zed has an access the roles lack.
struct SharingRig : PanelRig {
    // The values the panel is bound to. Their write counts let a test tell "written once" from
    // "never written", which the value alone cannot show when it stays the same.
    Held<QList<WriterShare>> sharedWith;
    Held<std::optional<QString>> publicPath;
    // Zed (u7) is shared with but missing here, so removing his row does not make him someone to
    // offer.
    QList<SuitePerson> people {{"u2", "Bea"}, {"u3", "Cy"}, {"u4", "Di"}};
    bool refusePeople = false;
    // While unset, the handler makes up a successful reply; a test sets this to refuse or to
    // answer something else.
    std::optional<HTTPReply> sharingReply;
    std::optional<HTTPReply> publicReply;
    WriterSharingPanel *panel = nullptr;

    SharingRig()
    {
        sharedWith.value = {{"u2", "Bea", "edit"}, {"u7", "Zed", "manage"}};
        // Reads the rig's fields at the time of each request, so a test may set a reply after
        // make() as long as the request has not gone out. It captures this, so the rig has to stay
        // where it was built.
        transport->handler = [this](const HTTPRequest &request) {
            const QString path = request.url.path();
            if (path.endsWith(QStringLiteral("/writer/people")))
                return refusePeople ? refusedWith(500, QStringLiteral("People are not available."))
                                    : answerWith(JSON::write(people));
            if (path.endsWith(QStringLiteral("/sharing")))
                return sharingReply.value_or(answerWithRecord(document(echoedShares(request))));
            // Any path that is neither the people nor the sharing one ends here, which in these
            // tests is the public link.
            return publicReply.value_or(answerWithRecord(document({}, QStringLiteral("/shared/writer/tok"))));
        };
    }

    // The shares of a sharing body, named as the server would name them.
    QList<WriterShare> echoedShares(const HTTPRequest &request) const
    {
        QList<WriterShare> shares;
        for (const QJsonValue &entry : sentObject(request).value("sharedWith").toArray()) {
            const QString id = entry["userId"].toString();
            // The prefix makes the reply's names differ from the panel's own: an added u3 reads
            // "Cy" until the save and "Server u3" after it, which shows where a row came from.
            QString name = QStringLiteral("Server ") + id;
            shares.append({id, name, entry["access"].toString()});
        }
        return shares;
    }

    WriterSharingPanel &make()
    {
        panel = host(new WriterSharingPanel(
            store, docId, sharedWith.binding(), publicPath.binding(),
            [](const QString &path) { return QUrl(QStringLiteral("https://api.test")).resolved(QUrl(path)); }));
        return *panel;
    }
    // Ends on either outcome, so it also serves the test in which the people are refused.
    void waitForPeople() const { QTRY_VERIFY(panel->people() || panel->peopleProblem()); }

    QComboBox *combo(const char *name) const { return panel->findChild<QComboBox *>(QLatin1String(name)); }
    // Includes the prompt "Choose someone" as the first entry, since it is an item of the box like
    // the names.
    QStringList offered() const
    {
        QStringList names;
        for (int i = 0; i < combo("pick")->count(); ++i)
            names.append(combo("pick")->itemText(i));
        return names;
    }
    // Finds a row by the user id it carries as a property, and gives null when that person has no
    // row.
    QWidget *row(const QString &userId) const
    {
        for (QWidget *row : panel->findChildren<QWidget *>(QStringLiteral("share")))
            if (row->property("userId").toString() == userId)
                return row;
        return nullptr;
    }
    // Asks whether the widget would show if the panel did, so the answer does not depend on the
    // panel being on screen. A widget that does not exist counts as not shown.
    bool shown(const char *name) const
    {
        auto *widget = panel->findChild<QWidget *>(QLatin1String(name));
        return widget && widget->isVisibleTo(panel);
    }
    void choose(QComboBox *box, const QString &data) const
    {
        const int index = box->findData(data);
        box->setCurrentIndex(index);
        // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so it is
        // sent by hand to stand for one.
        Q_EMIT box->activated(index);
    }
    // The bodies in the order they were sent. Comparing the whole list also checks how many saves
    // went out.
    QList<QJsonObject> sharingBodies() const
    {
        QList<QJsonObject> bodies;
        for (const HTTPRequest &request : sent("PUT", QStringLiteral("/writer/documents/doc-1/sharing")))
            bodies.append(sentObject(request));
        return bodies;
    }
};

// Key order inside an entry does not matter to the comparison, but the order of the entries does.
// No entries give an empty array under the key, not a missing key.
QJsonObject sharingBody(const QList<std::pair<QString, QString>> &entries)
{
    QJsonArray list;
    for (const auto &[userId, access] : entries)
        list.append(QJsonObject {{"userId", userId}, {"access", access}});
    return QJsonObject {{"sharedWith", list}};
}

} // namespace

// Each test makes its own rig, so recorded requests, write counts and rows start afresh. Tests
// reach the panel both by its widgets and by its methods; people, saves and link changes finish
// later, so the checks wait on people(), done(), busy() or message() first.
class TestWriterSharing : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void savesTheEditedRowsExactly()
    {
        SharingRig rig;
        WriterSharingPanel &panel = rig.make();
        rig.waitForPeople();
        // Zed's access is none of the roles: no role is shown, and it goes back as it came.
        QCOMPARE(rig.row("u7")->findChild<QComboBox *>(QStringLiteral("access"))->currentIndex(), -1);
        // Goes through the row's own box, so the edit takes the path a user's choice would.
        rig.choose(rig.row("u2")->findChild<QComboBox *>(QStringLiteral("access")), QStringLiteral("view"));
        rig.choose(rig.combo("pick"), QStringLiteral("u3"));
        rig.choose(rig.combo("pickAccess"), QStringLiteral("comment"));
        panel.findChild<QPushButton *>(QStringLiteral("add"))->click();
        QCOMPARE(rig.row("u3")->findChild<QLabel *>(QStringLiteral("name"))->text(), QStringLiteral("Cy"));
        // Edits stay inside the panel until a save succeeds; the workspace's list has not been
        // touched yet.
        QCOMPARE(rig.sharedWith.writes, 0);

        panel.findChild<QPushButton *>(QStringLiteral("saveSharing"))->click();
        QTRY_VERIFY(panel.done().has_value());
        // Rows already there keep their places and the new one comes last. One body in the list
        // also means that one click made one request.
        QCOMPARE(rig.sharingBodies(),
                 QList<QJsonObject> {sharingBody({{"u2", "view"}, {"u7", "manage"}, {"u3", "comment"}})});
        // The reply's list is now the panel's and the workspace's.
        const QList<WriterShare> echoed {{"u2", "Server u2", "view"}, {"u7", "Server u7", "manage"},
                                         {"u3", "Server u3", "comment"}};
        QCOMPARE(rig.sharedWith.value, echoed);
        // The panel keeps rows of its own type, so the reply's shares are converted by rows()
        // before they can be compared.
        QCOMPARE(panel.shares(), WriterSharingPanel::rows(echoed));
        QCOMPARE(rig.row("u3")->findChild<QLabel *>(QStringLiteral("name"))->text(), QStringLiteral("Server u3"));
        QCOMPARE(*panel.done(), QStringLiteral("Sharing saved."));
        QVERIFY(rig.shown("done"));
        // The confirmation stays through further edits.
        panel.remove(QStringLiteral("u3"));
        QVERIFY(rig.shown("done"));
    }

    void anEmptyListSendsAnEmptyArray()
    {
        SharingRig rig;
        WriterSharingPanel &panel = rig.make();
        rig.waitForPeople();
        QVERIFY(!rig.shown("nobodyShared"));
        auto *removeBea = rig.row("u2")->findChild<QPushButton *>(QStringLiteral("remove"));
        QCOMPARE(removeBea->accessibleName(), QStringLiteral("Remove Bea"));
        removeBea->click();
        // Bea went by her row's button and Zed goes by the method; both have to shorten the same
        // list.
        panel.remove(QStringLiteral("u7"));
        QVERIFY(rig.shown("nobodyShared"));
        TestSupport::awaitTask(panel.save());
        QCOMPARE(rig.sharingBodies(), QList<QJsonObject> {sharingBody({})});
        QCOMPARE(rig.sharedWith.value, QList<WriterShare>());
        // The empty reply is still written to the workspace, and once only, so an empty list is
        // not taken for "no answer".
        QCOMPARE(rig.sharedWith.writes, 1);
    }

    void theAddAreaFollowsTheRows()
    {
        SharingRig rig;
        WriterSharingPanel &panel = rig.make();
        // Looked at before any waiting, while the people have yet to arrive.
        QVERIFY(rig.shown("loadingPeople"));
        rig.waitForPeople();
        QVERIFY(!rig.shown("loadingPeople"));
        // Bea is left out because she has a row already, which leaves two of the three people.
        QCOMPARE(rig.offered(), (QStringList {"Choose someone", "Cy", "Di"}));
        auto *add = panel.findChild<QPushButton *>(QStringLiteral("add"));
        QVERIFY(!add->isEnabled());
        QCOMPARE(panel.pickAccess(), QStringLiteral("edit"));

        rig.choose(rig.combo("pick"), QStringLiteral("u4"));
        QVERIFY(add->isEnabled());
        rig.choose(rig.combo("pickAccess"), QStringLiteral("view"));
        add->click();
        QCOMPARE(panel.shares().last(), (WriterSharingPanel::Share {"u4", "Di", "view"}));
        // Adding clears the pick, which in turn disables the button again.
        QCOMPARE(rig.combo("pick")->currentText(), QStringLiteral("Choose someone"));
        QCOMPARE(rig.offered(), (QStringList {"Choose someone", "Cy"}));
        QVERIFY(!add->isEnabled());
        // The role keeps the last choice.
        QCOMPARE(rig.combo("pickAccess")->currentData().toString(), QStringLiteral("view"));

        // Cy is the last one free: with u2, u3 and u4 all in rows, the message takes the place of
        // the add area.
        panel.setPick(QStringLiteral("u3"));
        panel.add();
        QVERIFY(rig.shown("nobodyLeft"));
        QVERIFY(!rig.shown("add"));
        QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("nobodyLeft"))->text(),
                 QStringLiteral("There is no one else on your staff to add."));

        // Removing Bea offers her again, at her place in the people list.
        panel.remove(QStringLiteral("u2"));
        QCOMPARE(rig.offered(), (QStringList {"Choose someone", "Bea"}));
        QVERIFY(!rig.shown("nobodyLeft"));
        // A person with a row already is not added twice.
        panel.setPick(QStringLiteral("u3"));
        // Taken before the call so that the comparison covers every row, not just the number of
        // them.
        const QList<WriterSharingPanel::Share> before = panel.shares();
        panel.add();
        QCOMPARE(panel.shares(), before);
    }

    void editsDuringASaveGiveWayToTheReply()
    {
        SharingRig rig;
        WriterSharingPanel &panel = rig.make();
        rig.waitForPeople();
        // Holds back the save alone; other requests are still answered.
        rig.transport->hold = [](const HTTPRequest &request) { return request.method == "PUT"; };
        panel.findChild<QPushButton *>(QStringLiteral("saveSharing"))->click();
        QTRY_COMPARE(rig.transport->held(), 1);
        QVERIFY(panel.busy());
        QVERIFY(!panel.findChild<QPushButton *>(QStringLiteral("saveSharing"))->isEnabled());
        // Made after the body has gone out, so the server knows nothing of this removal.
        panel.remove(QStringLiteral("u2"));
        rig.transport->release();
        QTRY_VERIFY(!panel.busy());
        // The reply echoes the two rows that were sent, u2 and u7, so Bea is back in first place
        // although she was removed meanwhile.
        QCOMPARE(panel.shares().size(), 2);
        QCOMPARE(panel.shares().first().userId, QStringLiteral("u2"));
    }

    void aFailedSaveKeepsTheEditedRows()
    {
        SharingRig rig;
        WriterSharingPanel &panel = rig.make();
        rig.waitForPeople();
        rig.sharingReply = refusedWith(422, QStringLiteral("Only staff of your organization can be added."));
        panel.remove(QStringLiteral("u7"));
        TestSupport::awaitTask(panel.save());
        QCOMPARE(*panel.problem(), QStringLiteral("Only staff of your organization can be added."));
        QCOMPARE(panel.findChild<ErrorText *>(QStringLiteral("problem"))->text(), *panel.problem());
        QCOMPARE(panel.done(), std::nullopt);
        // Started with two rows and lost u7 before the save: the one left shows that the failure
        // did not bring him back, and the user can try again without redoing the edit.
        QCOMPARE(panel.shares().size(), 1);
        QCOMPARE(rig.sharedWith.writes, 0);
        QVERIFY(!panel.busy());
    }

    void failedPeopleLeaveTheRowsWorking()
    {
        SharingRig rig;
        rig.refusePeople = true;
        WriterSharingPanel &panel = rig.make();
        rig.waitForPeople();
        QCOMPARE(*panel.peopleProblem(), QStringLiteral("People are not available."));
        QVERIFY(rig.shown("peopleProblem"));
        QVERIFY(!rig.shown("loadingPeople"));
        QVERIFY(!rig.shown("pick"));
        QVERIFY(!rig.shown("nobodyLeft"));
        // A save needs only the rows, so it succeeds without the list of people.
        TestSupport::awaitTask(panel.save());
        QVERIFY(panel.done().has_value());
        // Neither the failure nor the later save asks for the people again.
        QCOMPARE(rig.sent("GET", QStringLiteral("/writer/people")).size(), 1);
    }

    // "on" is the state before the press, "press" the object name of the button, and the last two
    // are the flags expected in the body. A reset keeps the link enabled and asks for a new one,
    // so it sends true for both.
    void publicLinkChangesSendBothFlags_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("press");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("regenerate");
        QTest::newRow("turn on") << false << "publicSwitch" << true << false;
        QTest::newRow("turn off") << true << "publicSwitch" << false << false;
        QTest::newRow("reset") << true << "resetLink" << true << true;
    }

    void publicLinkChangesSendBothFlags()
    {
        QFETCH(bool, on);
        QFETCH(QString, press);
        QFETCH(bool, enabled);
        QFETCH(bool, regenerate);
        SharingRig rig;
        // Has to be set before make(), since the panel is checked to start from this path.
        if (on)
            rig.publicPath.value = QStringLiteral("/shared/writer/old");
        // What the server answers: a new path while the link is enabled, none once it is off.
        const std::optional<QString> after = enabled ? std::optional<QString>(QStringLiteral("/shared/writer/new")) : std::nullopt;
        rig.publicReply = answerWithRecord(document({}, after));
        WriterSharingPanel &panel = rig.make();
        QCOMPARE(panel.publicLink()->path(), rig.publicPath.value);
        panel.publicLink()->findChild<QAbstractButton *>(press)->click();
        QTRY_VERIFY(panel.publicLink()->message().has_value());
        const QList<HTTPRequest> puts = rig.sent("PUT", QStringLiteral("/writer/documents/doc-1/public"));
        QCOMPARE(puts.size(), 1);
        QCOMPARE(sentObject(puts[0]), (QJsonObject {{"enabled", enabled}, {"regenerate", regenerate}}));
        QCOMPARE(rig.publicPath.value, after);
        // One write per change, also when the new value is none.
        QCOMPARE(rig.publicPath.writes, 1);
        QCOMPARE(panel.publicLink()->path(), after);
        if (after)
            QCOMPARE(panel.publicLink()->link(), QStringLiteral("https://api.test/shared/writer/new"));
    }

    void aFailedPublicLinkChangeChangesNothing()
    {
        SharingRig rig;
        rig.publicReply = refusedWith(403, QStringLiteral("Only the owner can share this document."));
        WriterSharingPanel &panel = rig.make();
        panel.publicLink()->findChild<QAbstractButton *>(QStringLiteral("publicSwitch"))->click();
        QTRY_VERIFY(panel.publicLink()->problem().has_value());
        QCOMPARE(*panel.publicLink()->problem(), QStringLiteral("Only the owner can share this document."));
        // The press alone must not count as a change: with the request refused, nothing is written
        // and the control still has no path.
        QCOMPARE(rig.publicPath.writes, 0);
        QCOMPARE(panel.publicLink()->path(), std::nullopt);
    }
};

IVRA_TEST(TestWriterSharing)
#include "tst_writersharing.moc"
