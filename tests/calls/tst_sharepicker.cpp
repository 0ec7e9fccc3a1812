// The share picker: the grid of displays and windows, or the block that explains why sharing is
// not possible, and a choice that closes the sheet and starts the share.
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include "CallRig.h"
#include "calls/SharePicker.h"
#include "support/TestMain.h"

namespace {

QList<ProviderMedia::ShareChoice> someChoices()
{
    QImage picture(320, 200, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    return {{ShareSource::display(1), QStringLiteral("Main display"), picture},
            {ShareSource::window(9), QStringLiteral("Files — Reports"), QImage()}};
}

struct PickerRig {
    explicit PickerRig(bool allowed, QList<ProviderMedia::ShareChoice> choices = someChoices()) : allowed(allowed)
    {
        SharePicker::Sources sources;
        sources.captureAllowed = [this] { return this->allowed; };
        sources.choices = [choices](CallStore *) { return choices; };
        sheet = std::make_unique<SharePicker>(calls.store.get(), sources);
        sheet->show();
    }
    QList<ShareChoiceButton *> entries() const { return sheet->findChildren<ShareChoiceButton *>(); }
    bool gridShown() const { return sheet->findChild<QScrollArea *>(QStringLiteral("shareGrid"))->isVisible(); }
    bool permissionShown() const { return sheet->findChild<QWidget *>(QStringLiteral("permission"))->isVisible(); }

    CallRig calls;
    bool allowed;
    std::unique_ptr<SharePicker> sheet;
};

} // namespace

class TestSharePicker : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Without capture the block explains and "Ask again" looks again; the grid then shows the
    // entries read when the sheet opened.
    void permission()
    {
        PickerRig rig(false);
        QVERIFY(rig.permissionShown());
        QVERIFY(!rig.gridShown());
        auto *ask = rig.sheet->findChild<QPushButton *>(QStringLiteral("askAgain"));
        ask->click();
        QVERIFY(rig.permissionShown());
        rig.allowed = true;
        ask->click();
        QVERIFY(rig.gridShown());
        QVERIFY(!rig.permissionShown());
        QCOMPARE(rig.entries().size(), 2);
    }

    void entries()
    {
        PickerRig rig(true);
        QVERIFY(rig.gridShown());
        QVERIFY(!rig.permissionShown());
        const QList<ShareChoiceButton *> entries = rig.entries();
        QCOMPARE(entries.size(), 2);
        for (ShareChoiceButton *entry : entries) {
            const bool display = entry->choice().source.isDisplay();
            QCOMPARE(entry->accessibleName(), QStringLiteral("Share ") + entry->choice().name);
            QCOMPARE(entry->findChild<QLabel *>(QStringLiteral("name"))->text(), entry->choice().name);
            auto *note = entry->findChild<QLabel *>(QStringLiteral("controlNote"));
            QCOMPARE(note != nullptr, display);
            if (note)
                QCOMPARE(note->text(), QStringLiteral("Others can ask to control it"));
        }
        // Three columns fit the grid's 600 points; entries sit side by side, as wide as each other.
        QCOMPARE(SharePicker::columns(600), 3);
        QCOMPARE(SharePicker::columns(179), 1);
        QCOMPARE(entries.at(0)->y(), entries.at(1)->y());
        QVERIFY(entries.at(0)->width() >= 180);
        QCOMPARE(entries.at(0)->width(), entries.at(1)->width());
    }

    // A choice closes the sheet first, then shares that source in the call.
    void choose()
    {
        PickerRig rig(true);
        rig.calls.live(makeCall(QStringLiteral("k1"), QStringLiteral("active")));
        rig.entries().at(1)->click();
        QVERIFY(!rig.sheet->isVisible());
        QCOMPARE(rig.sheet->result(), int(QDialog::Accepted));
        QTRY_VERIFY(rig.calls.media->log.contains(QStringLiteral("startShare window 9")));
        QTRY_COMPARE(rig.calls.store->view()->sharing, std::optional(ShareSource::window(9)));
    }

    // The choices come from the call's media only when it is the media provider; before that
    // (and with any other media) the grid is empty.
    void choicesOfOtherMedia()
    {
        CallRig calls;
        calls.live(makeCall(QStringLiteral("k1"), QStringLiteral("active")));
        SharePicker::Sources sources;
        sources.captureAllowed = [] { return true; };
        SharePicker sheet(calls.store.get(), sources);
        QVERIFY(sheet.findChildren<ShareChoiceButton *>().isEmpty());
    }
};

IVRA_TEST(TestSharePicker)
#include "tst_sharepicker.moc"
