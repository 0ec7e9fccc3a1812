/*
 * These tests drive a search field with simulated keys, clicks and focus requests. Most build a
 * SearchWindow, whose callback logs the commands it is given and answers with a flag the test can
 * flip, so a test sees both what was reported and whether the line edit still acted on the key.
 * Focus needs an active window and a running event loop, because the field takes and reports it a
 * turn late: those tests check right after the call, then poll.
 */
#include <QApplication>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>

#include "viewkit/AppStyle.h"
#include "viewkit/SearchField.h"
#include "support/TestMain.h"

Q_DECLARE_METATYPE(SearchField::Command)

namespace {

// A window with the field and one other focusable widget (placed by hand: the offscreen
// platform warns about a layout's size hints).
struct SearchWindow {
    // Declared first because the two child widgets take its address as their parent while the
    // members are initialised; it also owns and deletes them.
    QWidget window;
    QLineEdit *other = new QLineEdit(&window);
    SearchField *field;
    QList<SearchField::Command> commands;
    // Read afresh on each command, so a test can change the answer between two key presses.
    bool handled = true;

    explicit SearchWindow(int focus = 0) : field(new SearchField(QStringLiteral("Search"), focus, &window))
    {
        window.resize(320, 80);
        other->setGeometry(10, 10, 300, 24);
        field->setGeometry(10, 44, 300, 24);
        field->setOnCommand([this](SearchField::Command command) {
            commands << command;
            return handled;
        });
        // Puts the focus elsewhere before the window shows, so a test that finds the field focused
        // knows that something moved it there.
        other->setFocus();
        window.show();
        QApplication::setActiveWindow(&window);
    }
};

} // namespace

class TestSearchField : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void commandKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QList<SearchField::Command>>("reported");
        using C = SearchField::Command;
        QTest::newRow("up") << int(Qt::Key_Up) << 0 << QList<C> {C::up};
        QTest::newRow("down") << int(Qt::Key_Down) << 0 << QList<C> {C::down};
        QTest::newRow("return") << int(Qt::Key_Return) << 0 << QList<C> {C::enter};
        // Keypad Enter arrives with KeypadModifier set, so a test for no modifiers at all would
        // miss it.
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << QList<C> {C::enter};
        QTest::newRow("escape") << int(Qt::Key_Escape) << 0 << QList<C> {C::escape};
        QTest::newRow("shift up selects") << int(Qt::Key_Up) << int(Qt::ShiftModifier) << QList<C> {};
        QTest::newRow("tab") << int(Qt::Key_Tab) << 0 << QList<C> {};
        QTest::newRow("letter") << int(Qt::Key_A) << 0 << QList<C> {};
    }

    void commandKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QList<SearchField::Command>, reported);
        SearchWindow ui;
        ui.field->setFocus();
        QTest::keyClick(ui.field, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(ui.commands, reported);
    }

    void unhandledKeysKeepTheirUsualEffect()
    {
        SearchWindow ui;
        QSignalSpy returns(ui.field, &QLineEdit::returnPressed);
        QTest::keyClick(ui.field, Qt::Key_Return);
        QCOMPARE(returns.count(), 0);
        // The first Return was taken, so returnPressed stayed silent; now the refused key goes on
        // to the line edit, while the callback has logged both presses.
        ui.handled = false;
        QTest::keyClick(ui.field, Qt::Key_Return);
        QCOMPARE(returns.count(), 1);
        QCOMPARE(ui.commands.size(), 2);
    }

    void textFromOutsideReplacesOnlyWhenDifferent()
    {
        SearchWindow ui;
        QSignalSpy edits(ui.field, &QLineEdit::textEdited);
        QTest::keyClicks(ui.field, QStringLiteral("ada"));
        QCOMPARE(edits.count(), 3);
        // The cursor serves as a marker: setText would move it to the end, position 3, even for
        // equal text.
        ui.field->setCursorPosition(1);
        ui.field->showText(QStringLiteral("ada"));
        QCOMPARE(ui.field->cursorPosition(), 1);
        ui.field->showText(QStringLiteral("grace"));
        QCOMPARE(ui.field->text(), QStringLiteral("grace"));
    }

    void focusRequestsTakeFocusOnceEach()
    {
        SearchWindow ui(5);
        QVERIFY(QTest::qWaitForWindowActive(&ui.window));
        QTest::qWait(0);
        QVERIFY(ui.other->hasFocus()); // the starting value does not take focus

        ui.field->setFocusRequest(6);
        QVERIFY(!ui.field->hasFocus()); // one turn later
        QTRY_VERIFY(ui.field->hasFocus());

        ui.other->setFocus();
        ui.field->setFocusRequest(6); // unchanged: focus stays where it is
        // That nothing happens cannot be polled for, so this gives a late focus change time to
        // show itself.
        QTest::qWait(10);
        QVERIFY(ui.other->hasFocus());

        ui.field->setFocusRequest(7);
        QTRY_VERIFY(ui.field->hasFocus());
    }

    void focusIsReportedALaterTurn()
    {
        SearchWindow ui;
        QVERIFY(QTest::qWaitForWindowActive(&ui.window));
        QSignalSpy focus(ui.field, &SearchField::focusChanged);
        QTest::mouseClick(ui.field, Qt::LeftButton);
        QVERIFY(ui.field->hasFocus());
        QCOMPARE(focus.count(), 0);
        QTRY_COMPARE(focus.count(), 1);
        QCOMPARE(focus.at(0).at(0).toBool(), true);

        ui.other->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(focus.count(), 2);
        QCOMPARE(focus.at(1).at(0).toBool(), false);
    }

    void promptAndSymbol()
    {
        SearchField field(QStringLiteral("Search people"));
        QCOMPARE(field.placeholderText(), QStringLiteral("Search people"));
        QCOMPARE(field.accessibleName(), QStringLiteral("Search people"));
        QCOMPARE(field.actions().value(0)->property("symbol").toString(), QStringLiteral("magnifyingglass"));
    }

    // The program's style draws the clear button itself: a dark disc with a white cross.
    void theClearButtonIsDrawnByTheProgramsStyle()
    {
        // The application deletes the style it had.
        const QString previous = QApplication::style()->name();
        // Only the name of the old style is kept, since its object is gone after this call; an
        // equal one is created from that name at the end.
        QApplication::setStyle(new AppStyle);
        {
            SearchField field(QStringLiteral("Search"));
            // This is the object name Qt itself gives the clear action, so the lookup depends on
            // Qt's internals.
            auto *clear = field.findChild<QAction *>(QStringLiteral("_q_qlineeditclearaction"));
            QVERIFY(clear);
            const QImage picture = clear->icon().pixmap(QSize(32, 32)).toImage();
            QCOMPARE(picture.size(), QSize(32, 32));
            // The centre lies on the cross, the point 11 pixels above it on the bare disc, and the
            // corner about 21 pixels away, outside a disc that fits in 32 by 32.
            QCOMPARE(picture.pixelColor(16, 16), QColor(Qt::white));
            QCOMPARE(picture.pixelColor(16, 5), QColor(0x48, 0x48, 0x48));
            QCOMPARE(picture.pixelColor(1, 1).alpha(), 0);
        }
        QApplication::setStyle(QStyleFactory::create(previous));
    }
};

IVRA_TEST(TestSearchField)
#include "tst_searchfield.moc"
