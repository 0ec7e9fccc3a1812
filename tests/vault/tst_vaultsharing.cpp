// The sharing panel's widgets: loading, the failure with "Try again", the texts of access and
// waiting rows, the share controls following the ticked boxes, the caption when nobody is left,
// and the activity group closed at first.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "SharingRig.h"
#include "support/TestMain.h"
#include "vault/VaultSharing.h"
#include "viewkit/ErrorText.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/Theme.h"

using TestSupport::awaitTask;
using VaultTests::SharingRig;

namespace {

struct PanelRig {
    SharingRig rig;
    std::unique_ptr<VaultSharing> panel;

    void show()
    {
        panel = std::make_unique<VaultSharing>(*rig.store, rig.item());
        panel->resize(520, 700);
        panel->show();
    }
    void showLoaded()
    {
        show();
        QTRY_VERIFY(panel->model().access().has_value());
        // The load's last request is the item's waiting shares; between two requests none is in
        // flight, so that alone does not tell the load has ended.
        QTRY_VERIFY(rig.transport().count(VaultTests::sharedItemId + QStringLiteral("/pending")) > 0
                    && rig.transport().inFlight() == 0);
        // Rows put into a shown layout show themselves one turn of the event loop later.
        QTRY_VERIFY(!shown<QWidget>(QStringLiteral("accessRow")).isEmpty());
        QCoreApplication::processEvents();
    }
    template <typename W>
    QList<W *> shown(const QString &name) const
    {
        QList<W *> found;
        for (W *widget : panel->findChildren<W *>(name))
            if (widget->isVisibleTo(panel.get()))
                found.append(widget);
        return found;
    }
    template <typename W>
    W *one(const QString &name) const
    {
        const QList<W *> found = shown<W>(name);
        return found.size() == 1 ? found.first() : nullptr;
    }
    QWidget *row(const char *kind, const char *property, const QString &value) const
    {
        for (QWidget *widget : shown<QWidget>(kind))
            if (widget->property(property).toString() == value)
                return widget;
        return nullptr;
    }
};

QString labelIn(QWidget *row, const QString &name)
{
    auto *label = row ? row->findChild<QLabel *>(name) : nullptr;
    return label ? label->text() : QStringLiteral("<none>");
}

} // namespace

class TestVaultSharing : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Loading shows a spinner; a failure before anything arrived shows the error and "Try
    // again", which loads again.
    void loadingFailingAndTryingAgain()
    {
        PanelRig t;
        t.rig.transport().hold = [](const HTTPRequest &request) { return request.url.path().endsWith("/access"); };
        t.rig.sharing.failing.insert("GET /access", VaultTests::FakeVault::refusal(500, "The vault is resting."));
        t.show();
        QTRY_COMPARE(t.rig.transport().held(), 1);
        QVERIFY(t.one<ProgressSpinner>("loading"));
        QVERIFY(!t.one<QWidget>("loaded"));
        t.rig.transport().hold = {};
        t.rig.transport().release();
        QTRY_VERIFY(t.one<QPushButton>("tryAgain"));
        QCOMPARE(t.one<ErrorText>("loadProblem")->text(), "The vault is resting.");
        QVERIFY(!t.one<ProgressSpinner>("loading"));

        t.rig.sharing.failing.clear();
        t.one<QPushButton>("tryAgain")->click();
        QTRY_VERIFY(t.one<QWidget>("loaded"));
        QVERIFY(!t.one<QPushButton>("tryAgain"));
        // The old failure stays until the whole load has come through.
        QTRY_VERIFY(!t.one<ErrorText>("problem"));
    }

    // The owner cannot be removed; "edit" reads "Can edit" and any other value "Can view". A
    // waiting share reads ready once the colleague has a key, else its permission and date.
    void accessAndWaitingRows()
    {
        PanelRig t;
        t.rig.sharing.access.append(VaultTests::accessJson("user-grace", "Grace", "edit"));
        t.rig.sharing.access.append(VaultTests::accessJson("user-alan", "Alan", "admin"));
        QJsonObject asked = VaultTests::pendingJson("vps-1", VaultTests::sharedItemId, std::nullopt, "user-barbara");
        asked["permission"] = "edit";
        asked["createdAt"] = "2026-03-01T09:05:00Z";
        t.rig.sharing.pending = {asked, VaultTests::pendingJson("vps-2", VaultTests::sharedItemId,
                                                                VaultTests::strangerKeys().keys.publicKey, "user-kay")};
        t.showLoaded();

        QWidget *owner = t.row("accessRow", "userId", VaultTests::rigUser);
        QCOMPARE(labelIn(owner, "permission"), "Owner");
        QVERIFY(!owner->findChild<QAbstractButton *>("remove"));
        QWidget *grace = t.row("accessRow", "userId", "user-grace");
        QCOMPARE(labelIn(grace, "permission"), "Can edit");
        QCOMPARE(grace->findChild<QAbstractButton *>("remove")->text(), "Remove");
        QCOMPARE(labelIn(t.row("accessRow", "userId", "user-alan"), "permission"), "Can view");

        QCOMPARE(labelIn(t.row("pendingRow", "pendingId", "vps-1"), "status"), "(can edit, asked Mar 1, 2026, 9:05\u202FAM)");
        QCOMPARE(labelIn(t.row("pendingRow", "pendingId", "vps-2"), "status"),
                 "(ready: finish sharing at the top of your vault)");
        auto *cancel = t.row("pendingRow", "pendingId", "vps-1")->findChild<QPushButton *>("cancel");
        QCOMPARE(cancel->accessibleName(), "Cancel share with user-barbara");
    }

    // Ticking boxes picks people and retitles the share button; colleagues without a vault are
    // marked; when nobody is left to offer, a caption says so instead.
    void theShareControls()
    {
        PanelRig t;
        t.rig.sharing.people = {VaultTests::personJson("user-grace", "Grace", VaultTests::strangerKeys().keys.publicKey),
                                VaultTests::personJson("user-alan", "Alan", std::nullopt),
                                VaultTests::personJson("user-barbara", "Barbara", std::nullopt)};
        t.showLoaded();
        QCOMPARE(t.shown<QCheckBox>("person").size(), 3);
        QVERIFY(!t.row("personRow", "userId", "user-grace")->findChild<QLabel *>("noVault"));
        QCOMPARE(labelIn(t.row("personRow", "userId", "user-alan"), "noVault"), "  no vault yet");
        QCOMPARE(t.one<QComboBox>("permission")->parentWidget()->width(), 180);
        QVERIFY(!t.one<QLabel>("everyoneAsked"));

        QPushButton *share = t.one<QPushButton>("share");
        QCOMPARE(share->text(), "Share");
        QVERIFY(!share->isEnabled());
        const QList<QCheckBox *> boxes = t.shown<QCheckBox>("person");
        for (QCheckBox *box : boxes)
            box->click();
        QCOMPARE(share->text(), "Share with 3 people");
        QVERIFY(share->isEnabled());
        boxes.first()->click();
        QCOMPARE(t.panel->model().picked(), (QSet<QString> {"user-alan", "user-barbara"}));
        QCOMPARE(share->text(), "Share with 2 people");

        // Everyone is asked now: nobody is left to offer.
        t.rig.sharing.people = {VaultTests::personJson("user-alan", "Alan", std::nullopt)};
        t.rig.sharing.pending = {VaultTests::pendingJson("vps-1", VaultTests::sharedItemId, std::nullopt, "user-alan")};
        awaitTask(t.panel->model().load());
        QVERIFY(t.shown<QCheckBox>("person").isEmpty());
        QVERIFY(!t.one<QPushButton>("share"));
        QCOMPARE(t.one<QLabel>("everyoneAsked")->text(),
                 "Everyone in your organization already has access or has been asked.");
    }

    // The activity group starts closed; "Show older entries" follows a full page only.
    void theActivityGroup()
    {
        PanelRig t;
        t.rig.sharing.activity = [](const QString &before) {
            return before.isEmpty() ? VaultTests::activityJson(100) : VaultTests::activityJson(2, "older");
        };
        t.showLoaded();
        QToolButton *toggle = t.one<QToolButton>("activityToggle");
        QCOMPARE(toggle->property("symbol").toString(), "chevron.right");
        QVERIFY(!t.one<QWidget>("activity"));
        toggle->click();
        QCOMPARE(toggle->property("symbol").toString(), "chevron.down");
        QCOMPARE(t.shown<QWidget>("activityRow").size(), 100);
        QCOMPARE(labelIn(t.shown<QWidget>("activityRow").first(), "what"), "Ada Lovelace revealed the password");
        t.one<QPushButton>("showOlder")->click();
        QTRY_COMPARE(t.shown<QWidget>("activityRow").size(), 102);
        QVERIFY(!t.one<QPushButton>("showOlder"));
    }

    // Not a check: with IVRA_VAULT_SHOTS=<folder> it saves the panel loading, loaded (the activity
    // open) and failed, light and dark, for a person to look at.
    void screenshots()
    {
        const QString folder = qEnvironmentVariable("IVRA_VAULT_SHOTS");
        if (folder.isEmpty())
            QSKIP("IVRA_VAULT_SHOTS is not set");
        for (const bool dark : {false, true}) {
            Theme::apply(dark ? Theme::Scheme::dark : Theme::Scheme::light);
            const QString suffix = dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
            const auto save = [&](PanelRig &t, const char *name) {
                t.panel->setAutoFillBackground(true);
                t.panel->setContentsMargins(16, 16, 16, 16);
                t.panel->resize(520, t.panel->heightForWidth(520) > 0 ? t.panel->heightForWidth(520)
                                                                      : t.panel->sizeHint().height());
                QTest::qWait(50);
                QVERIFY(t.panel->grab().save(folder + "/sharing-" + name + suffix));
            };
            {
                PanelRig t;
                t.rig.transport().hold = [](const HTTPRequest &) { return true; };
                t.show();
                QTRY_COMPARE(t.rig.transport().held(), 1);
                save(t, "loading");
                t.rig.transport().hold = {};
                t.rig.transport().release();
                // A second release before the first is taken would wake the same request twice.
                QTRY_COMPARE(t.rig.transport().held(), 0);
            }
            {
                PanelRig t;
                t.rig.sharing.failing.insert("GET /access",
                                             VaultTests::FakeVault::refusal(500, "Cannot reach the server. Check your "
                                                                                 "connection and try again."));
                t.show();
                QTRY_VERIFY(t.one<QPushButton>("tryAgain"));
                save(t, "error");
            }
            {
                PanelRig t;
                t.rig.sharing.access.append(VaultTests::accessJson("user-grace", "Grace Hopper", "edit"));
                t.rig.sharing.access.append(VaultTests::accessJson("user-alan", "Alan Turing", "view"));
                QJsonObject asked =
                    VaultTests::pendingJson("vps-1", VaultTests::sharedItemId, std::nullopt, "user-barbara");
                asked["recipient"] = QJsonObject {{"id", "user-barbara"}, {"name", "Barbara Liskov"}};
                t.rig.sharing.pending = {asked};
                t.rig.sharing.people = {
                    VaultTests::personJson("user-grace", "Grace Hopper", VaultTests::strangerKeys().keys.publicKey),
                    VaultTests::personJson("user-kay", "Kay McNulty", VaultTests::strangerKeys().keys.publicKey),
                    VaultTests::personJson("user-radia", "Radia Perlman", std::nullopt)};
                t.rig.sharing.activity = [](const QString &) {
                    QJsonArray entries = VaultTests::activityJson(4);
                    entries[0] = QJsonObject {{"id", "a-1"}, {"action", "shared"}, {"user", "Ada Lovelace"},
                                              {"detail", "with Grace Hopper, can edit"}, {"at", "2026-03-02T14:30:00Z"}};
                    return entries;
                };
                t.showLoaded();
                t.shown<QCheckBox>("person").first()->click();
                t.one<QToolButton>("activityToggle")->click();
                t.panel->model().setPermission("edit");
                save(t, "loaded");
            }
        }
        Theme::apply(Theme::Scheme::light);
    }
};

IVRA_TEST(TestVaultSharing)
#include "tst_vaultsharing.moc"
