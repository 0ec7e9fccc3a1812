// The presentation screens' small controls: the number field's commit and clamp, its value shown
// anew, the role picker's entries with and without "none", the badge's colours in light and dark,
// and the hint that wraps.
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "show/ShowControls.h"
#include "support/TestMain.h"
#include "viewkit/Theme.h"

// Works the controls as a user would where it can, with key presses and moves of the focus, and
// reads back both what they show and what they pass to their callbacks.
class TestShowControls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What a typed text commits: clamped into the range, or nothing with the value shown again.
    void theNumberFieldClampsWhatIsCommitted_data()
    {
        QTest::addColumn<qint64>("low");
        QTest::addColumn<qint64>("high");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byReturn");
        QTest::addColumn<qint64>("passed");  // -1: nothing passed
        QTest::addColumn<QString>("shown");
        // Each row starts from a field showing 300 and replaces the whole text. Here 2000 is over
        // 1600, so 1600 is both passed and shown.
        QTest::newRow("above") << qint64(0) << qint64(1600) << "2000" << true << qint64(1600) << "1600";
        QTest::newRow("below") << qint64(0) << qint64(1600) << "-5" << true << qint64(0) << "0";
        QTest::newRow("inside, on leaving") << qint64(0) << qint64(1600) << "1234" << false << qint64(1234) << "1234";
        QTest::newRow("the lower bound") << qint64(20) << qint64(1600) << "5" << false << qint64(20) << "20";
        QTest::newRow("spaces around") << qint64(0) << qint64(900) << " 42 " << true << qint64(42) << "42";
        // Text that is no whole number is not rounded or clamped: nothing is passed and the 300
        // comes back.
        QTest::newRow("not a number") << qint64(0) << qint64(1600) << "abc" << true << qint64(-1) << "300";
        QTest::newRow("a fraction") << qint64(0) << qint64(1600) << "12.5" << true << qint64(-1) << "300";
        QTest::newRow("empty") << qint64(0) << qint64(1600) << "" << false << qint64(-1) << "300";
    }
    void theNumberFieldClampsWhatIsCommitted()
    {
        QFETCH(qint64, low);
        QFETCH(qint64, high);
        QFETCH(QString, typed);
        QFETCH(bool, byReturn);
        QFETCH(qint64, passed);
        QFETCH(QString, shown);
        QWidget window;
        QList<qint64> sets;
        // Declared ahead of the field because the callback needs it to hand the value back. The
        // callback refers to the variable, which is set by the time a key can trigger a commit.
        ShowNumberField *number = nullptr;
        // The owner takes every value it is given, as the panels do.
        number = new ShowNumberField(QStringLiteral("Left"), 300, {low, high}, [&sets, &number](qint64 value) {
            sets.append(value);
            number->setValue(value);
        }, &window);
        // A second widget that can take the focus, so that the number field can lose it and commit
        // on leaving.
        auto *other = new QLineEdit(&window);
        other->move(0, 60);
        window.show();
        window.activateWindow();
        // Focus changes and their events depend on the window being active, so the test cannot go
        // on before it is.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(number->field()->text(), QStringLiteral("300"));

        number->field()->setFocus();
        // Clearing by key first also serves the "empty" row: typing "" adds no key press, and the
        // field is left edited and blank.
        number->field()->selectAll();
        QTest::keyClick(number->field(), Qt::Key_Backspace);
        QTest::keyClicks(number->field(), typed);
        QVERIFY(sets.isEmpty());  // typing alone commits nothing
        if (byReturn)
            QTest::keyClick(number->field(), Qt::Key_Return);
        else
            other->setFocus();
        // -1 stands for an empty list of commits. Comparing the whole list also catches a value
        // passed twice, say by Return and then again by a redraw of the text.
        QCOMPARE(sets, passed < 0 ? QList<qint64> {} : QList<qint64> {passed});
        QCOMPARE(number->field()->text(), shown);
    }

    // Passing through the field commits nothing; a new value from elsewhere drops unfinished typing.
    void theNumberFieldFollowsItsValue()
    {
        QWidget window;
        QList<qint64> sets;
        // Unlike the test above, this callback does not hand the value back, so the field's value
        // changes only where the test sets it.
        auto *number = new ShowNumberField(QStringLiteral("Width"), 1600, {20, 1600},
                                           [&sets](qint64 value) { sets.append(value); }, &window);
        auto *other = new QLineEdit(&window);
        other->move(0, 60);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(number->field()->text(), QStringLiteral("1600"));  // no grouping separator
        number->field()->setFocus();
        // The text is still the field's own value, so neither Return nor leaving has anything to
        // pass on.
        QTest::keyClick(number->field(), Qt::Key_Return);
        other->setFocus();
        QVERIFY(sets.isEmpty());

        number->field()->setFocus();
        // Takes the last digit, leaving an unfinished "160" that differs from the value 1600.
        QTest::keyClick(number->field(), Qt::Key_Backspace);
        number->setValue(1600);  // the same value keeps the typing
        QCOMPARE(number->field()->text(), QStringLiteral("160"));
        number->setValue(640);
        QCOMPARE(number->field()->text(), QStringLiteral("640"));
        // The typing is gone and the text equals the new value 640, so leaving passes nothing,
        // neither 160 nor 640.
        other->setFocus();
        QVERIFY(sets.isEmpty());
    }

    void theRolePickerOffersTheRoles_data()
    {
        QTest::addColumn<bool>("none");
        QTest::addColumn<QStringList>("labels");
        const QStringList six {"Text", "Muted text", "Accent", "Second accent", "Panel", "Background"};
        QTest::newRow("without none") << false << six;
        // "None" comes after the six roles, so their positions are the same with and without it.
        QTest::newRow("with none") << true << (QStringList(six) << "None");
    }
    void theRolePickerOffersTheRoles()
    {
        QFETCH(bool, none);
        QFETCH(QStringList, labels);
        QStringList chosen;
        RolePicker picker(QStringLiteral("Fill"), QStringLiteral("accent"), none,
                          [&chosen](const QString &key) { chosen.append(key); });
        QStringList shown;
        for (int i = 0; i < picker.menu()->count(); ++i)
            shown.append(picker.menu()->itemText(i));
        QCOMPARE(shown, labels);
        QCOMPARE(picker.menu()->currentText(), QStringLiteral("Accent"));
        QCOMPARE(picker.label()->text(), QStringLiteral("Fill"));

        const int last = picker.menu()->count() - 1;
        picker.menu()->setCurrentIndex(last);
        // Setting the index from code does not emit activated(), which Qt keeps for a user's
        // choice, so the test emits it itself.
        Q_EMIT picker.menu()->activated(last);
        // Keys and menu entries run in the same order, so the last entry stands for the last key:
        // "none" where it is offered, "background" otherwise.
        QCOMPARE(chosen, QStringList {picker.keys().last()});
        QCOMPARE(chosen.first(), none ? QStringLiteral("none") : QStringLiteral("background"));
        // The entry already chosen changes nothing.
        Q_EMIT picker.menu()->activated(last);
        QCOMPARE(chosen.size(), 1);
        // A value the picker does not offer shows no entry.
        picker.setValue(QStringLiteral("plum"));
        QCOMPARE(picker.menu()->currentIndex(), -1);
    }

    // The text reads on its capsule in both schemes; the owner's is tinted with the accent.
    void theBadgeReads_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("accent");
        QTest::newRow("light, owner") << false << true;
        QTest::newRow("light, other") << false << false;
        QTest::newRow("dark, owner") << true << true;
        QTest::newRow("dark, other") << true << false;
    }
    void theBadgeReads()
    {
        QFETCH(bool, dark);
        QFETCH(bool, accent);
        const QPalette palette = dark ? Theme::darkPalette() : Theme::lightPalette();
        const ShowBadge::Colors colors = ShowBadge::colors(palette, accent);
        const QColor window = palette.color(QPalette::Window);
        // The fill is translucent, so contrast has to be measured against what is seen: the fill
        // blended over the window colour. At an alpha of 0.07, a black fill on white gives 0.93 in
        // each channel.
        const qreal alpha = colors.fill.alphaF();
        const QColor ground = QColor::fromRgbF(colors.fill.redF() * alpha + window.redF() * (1 - alpha),
                                               colors.fill.greenF() * alpha + window.greenF() * (1 - alpha),
                                               colors.fill.blueF() * alpha + window.blueF() * (1 - alpha));
        // 4.5 is the least contrast WCAG's AA level allows for text of normal size.
        QVERIFY2(Theme::contrast(colors.text, ground) >= 4.5, qPrintable(colors.text.name()));
        // Colours store alpha in whole steps, so it is compared with a margin, a little wider than
        // one step of 1/255.
        QVERIFY(qAbs(colors.fill.alphaF() - (accent ? 0.16f : 0.07f)) < 0.005f);
        const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
        // rgb() leaves the alpha out, so this compares the colour alone; the line above has
        // checked the opacity.
        QCOMPARE(colors.fill.rgb(), accent ? highlight.rgb() : palette.color(QPalette::WindowText).rgb());
        // The owner's text leans to the accent's blue; anyone else's is grey.
        QCOMPARE(colors.text.blue() > colors.text.red() + 40, accent);

        ShowBadge badge(QStringLiteral("Owner"), accent);
        badge.setPalette(palette);
        // Wider than the word itself, so the capsule has room beside the text.
        QVERIFY(badge.sizeHint().width() > badge.fontMetrics().horizontalAdvance(QStringLiteral("Owner")));
        badge.setAccent(!accent);
        QCOMPARE(badge.accent(), !accent);
    }

    void aLongHintWraps()
    {
        Hint hint(QStringLiteral("Describe the image for people who cannot see it. Leave empty only if it is decorative."));
        QVERIFY(hint.wordWrap());
        // At 120 pixels wide the sentence has to need more height than two lines; a label that did
        // not wrap would stay at about one.
        QVERIFY(hint.heightForWidth(120) > 2 * hint.fontMetrics().lineSpacing());
    }
};

IVRA_TEST(TestShowControls)
#include "tst_showcontrols.moc"
