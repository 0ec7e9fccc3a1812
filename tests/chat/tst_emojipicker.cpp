/*
 * Tests the emoji picker from its data up to its window. The static parts come first and need no
 * widget: the emoji table, the search over its words, the sections built from a query and the
 * recent picks, the grid's geometry and the placement beside an anchor. The later tests show a
 * real picker and send it keys and clicks, following a pick from the search field through the grid
 * to the picked signal and the stored recent list. Cell indices run on through all sections, eight
 * to a row, and many expected numbers rest on that.
 */
#include <QLabel>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include "FakeNavigation.h"
#include "chat/EmojiPicker.h"
#include "session/AppSettings.h"
#include "support/TestMain.h"
#include "viewkit/SearchField.h"

namespace {

QStringList titles(const QList<EmojiPicker::Section> &sections)
{
    QStringList names;
    for (const EmojiPicker::Section &section : sections)
        names << section.title;
    return names;
}

// Spelling an emoji as UTF-16 escapes keeps joiners and variation selectors visible in the
// expected value, where two strings that look alike can differ.
QString u16(const char16_t *text)
{
    return QString::fromUtf16(text);
}

QStringList numbered(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QString::number(i);
    return list;
}

} // namespace

class TestEmojiPicker : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theTableHasEveryRowOnce()
    {
        const QList<EmojiCategory> &categories = EmojiPicker::categories();
        QStringList names;
        QList<int> counts;
        QSet<QString> seen;
        for (const EmojiCategory &category : categories) {
            names << category.name;
            counts << int(category.items.size());
            for (const Emoji &emoji : category.items) {
                // The set spans all categories, so an emoji listed in two of them fails as well;
                // the message names the one at fault.
                QVERIFY2(!seen.contains(emoji.character), qPrintable(emoji.character));
                seen.insert(emoji.character);
                QVERIFY(!emoji.character.contains(QLatin1Char(' ')));
                // Queries are lowered before matching, so the words are kept in lower case too.
                QCOMPARE(emoji.words, emoji.words.toLower());
            }
        }
        QCOMPARE(names, (QStringList {"Smileys", "People", "Nature & food", "Activities & objects", "Symbols"}));
        // The counts are pinned per category, so a row that is lost, added or moved to another
        // category shows here.
        QCOMPARE(counts, (QList<int> {66, 37, 60, 55, 43}));
        // Kept exactly: the variation selector and the joined sequences, words with inner spaces.
        const QList<Emoji> &people = categories.at(1).items;
        QCOMPARE(people.at(3).character, u16(u"\u270C\uFE0F"));
        QCOMPARE(people.at(3).words, QStringLiteral("peace victory"));
        // Three code points, the middle one the joiner U+200D; split or stripped of it, this would
        // be two separate emoji.
        QCOMPARE(people.at(33).character, u16(u"\U0001F9D1\u200D\U0001F4BB"));
        QCOMPARE(people.at(34).character, u16(u"\U0001F9D1\u200D\U0001F91D\u200D\U0001F9D1"));
        QCOMPARE(people.at(34).words, QStringLiteral("people together"));
        QCOMPARE(categories.at(4).items.at(0).character, u16(u"\u2764\uFE0F"));
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        // The comparison covers order as well as content. The third result is the first item of
        // Symbols, and the plain hearts follow it.
        QTest::newRow("trimmed and lowered") << " \tHeart  "
                                             << QStringList {u16(u"\U0001F970"), u16(u"\U0001F60D"), u16(u"\u2764\uFE0F"), u16(u"\U0001F9E1"),
                                                             u16(u"\U0001F49B"), u16(u"\U0001F49A"), u16(u"\U0001F499"), u16(u"\U0001F49C"),
                                                             u16(u"\U0001F5A4"), u16(u"\U0001F90D"), u16(u"\U0001F494")};
        QTest::newRow("words next to each other") << "thumbs up" << QStringList {u16(u"\U0001F44D")};
        // The query may match inside the words: "up" is found in "thumbs up". It is matched as one
        // piece, which is why the same two words in reverse order find nothing in the next row.
        QTest::newRow("part of the words") << "up"
                                           << QStringList {u16(u"\U0001F44D"), u16(u"\U0001F446"), u16(u"\u261D\uFE0F"), u16(u"\U0001F4C8"),
                                                           u16(u"\u2B06\uFE0F")};
        QTest::newRow("words apart do not match") << "up thumbs" << QStringList {};
        QTest::newRow("the emoji itself is not searched") << u16(u"\U0001F600") << QStringList {};
        QTest::newRow("category names are not searched") << "symbols" << QStringList {};
    }

    void search()
    {
        QFETCH(QString, query);
        QTEST(EmojiPicker::search(query), "found");
    }

    void sectionsFollowTheSearch()
    {
        const QStringList categories {"Smileys", "People", "Nature & food", "Activities & objects", "Symbols"};
        QCOMPARE(titles(EmojiPicker::sections({}, {})), categories);
        // A query of blanks counts as no query, so the categories stay, and a list of recent picks
        // that is not empty goes before them.
        QCOMPARE(titles(EmojiPicker::sections(" \t ", {"x"})), QStringList {"Recently used"} + categories);
        QCOMPARE(EmojiPicker::sections({}, {"b", "a"}).first().emoji, (QStringList {"b", "a"}));
        // With a real query the recent picks play no part: one section holds the matches, or there
        // is no section at all, not an empty one.
        QCOMPARE(titles(EmojiPicker::sections("cat", {"x"})), QStringList {"Results"});
        QCOMPARE(EmojiPicker::sections("penguin", {}).first().emoji, QStringList {u16(u"\U0001F427")});
        QVERIFY(EmojiPicker::sections("no such words", {"x"}).isEmpty());
    }

    void rememberingPicks()
    {
        QTemporaryDir dir;
        // A file in a temporary directory keeps the picks out of the user's own settings and can
        // be opened a second time below.
        QSettings defaults(dir.filePath("settings.ini"), QSettings::IniFormat);
        QCOMPARE(Recent::read(defaults), QStringList());
        Recent::remember(defaults, "a");
        QCOMPARE(Recent::read(defaults), QStringList {"a"});
        Recent::remember(defaults, "b");
        // Picking "a" again moves it to the front instead of listing it twice.
        Recent::remember(defaults, "a");
        QCOMPARE(Recent::read(defaults), (QStringList {"a", "b"}));

        // The list starts as "a", "b". After "0" to "13" it is full with 16 entries; "14" then
        // pushes out "b" and "15" pushes out "a".
        for (const QString &emoji : numbered(16))
            Recent::remember(defaults, emoji);
        QCOMPARE(Recent::read(defaults).size(), 16);
        QCOMPARE(Recent::read(defaults).first(), QStringLiteral("15"));
        QVERIFY(!Recent::read(defaults).contains("b"));  // the seventeenth distinct pick dropped the oldest

        // A longer list written elsewhere is read whole; the next pick trims it.
        defaults.setValue(Recent::key, numbered(20));
        QCOMPARE(Recent::read(defaults).size(), 20);
        Recent::remember(defaults, "19");
        // "19" moves from the end to the front and the first 15 others, "0" to "14", fill the list
        // up to 16.
        QCOMPARE(Recent::read(defaults), QStringList {"19"} + numbered(15));

        // Kept across a restart, emoji included.
        Recent::remember(defaults, u16(u"\U0001F9D1\u200D\U0001F4BB"));
        // Writes the picks to the file before a second QSettings object opens it.
        defaults.sync();
        QSettings reopened(dir.filePath("settings.ini"), QSettings::IniFormat);
        QCOMPARE(Recent::read(reopened).first(), u16(u"\U0001F9D1\u200D\U0001F4BB"));
    }

    void gridLayout()
    {
        // The 16 is the height of a title. Cells are 30 wide with a gap of 4, so columns and rows
        // repeat every 34, and the ninth item starts a second row.
        const EmojiGrid::Geometry geometry = EmojiGrid::layOut({{"A", numbered(9)}, {"B", numbered(2)}}, 16);
        QCOMPARE(geometry.headers.size(), 2);
        QCOMPARE(geometry.headers.at(0).rect.top(), 0);
        QCOMPARE(geometry.cells.at(0).rect, QRect(0, 16, 30, 30));
        QCOMPARE(geometry.cells.at(7).rect, QRect(7 * 34, 16, 30, 30));
        QCOMPARE(geometry.cells.at(8).rect, QRect(0, 16 + 34, 30, 30));
        // The next section starts 6 points below the last row of cells.
        QCOMPARE(geometry.headers.at(1).rect.top(), 16 + 34 + 30 + 6);
        // QRect::bottom() is top + height - 1, so the first free line below a rectangle is
        // bottom() + 1.
        QCOMPARE(geometry.cells.at(9).rect.top(), geometry.headers.at(1).rect.bottom() + 1);
        // Nine items take two rows and the two of the next section take one; titles are not
        // counted as rows.
        QCOMPARE(geometry.rows.size(), 3);
        QCOMPARE(geometry.height, geometry.cells.at(10).rect.bottom() + 1);
    }

    void pickingWithPointerAndKeyboard()
    {
        FakeNavigation navigation;
        QSettings &defaults = navigation.defaults();
        // One earlier pick is stored before the picker exists, so the grid has a recent section to
        // open with.
        defaults.setValue(Recent::key, QStringList {u16(u"\U0001F389")});
        EmojiPicker picker(navigation.settings());
        QSignalSpy picked(&picker, &EmojiPicker::picked);
        picker.show();
        QCOMPARE(picker.size(), QSize(300, 320));
        // Focus may arrive only after the window has been shown, hence the wait.
        QTRY_VERIFY(picker.searchField()->hasFocus());
        QCOMPARE(picker.grid()->sections().first().title, QStringLiteral("Recently used"));

        // Down leaves the search for the first cell; Right and Return pick the second.
        QTest::keyClicks(picker.searchField(), "heart");
        QCOMPARE(titles(picker.grid()->sections()), QStringList {"Results"});
        QTest::keyClick(picker.searchField(), Qt::Key_Down);
        QVERIFY(picker.grid()->hasFocus());
        QCOMPARE(picker.grid()->current(), 0);
        QTest::keyClick(picker.grid(), Qt::Key_Right);
        QTest::keyClick(picker.grid(), Qt::Key_Return);
        QCOMPARE(picked.size(), 1);
        // The second result for "heart", index 1, as in the table of search results above.
        QCOMPARE(picked.at(0).at(0).toString(), u16(u"\U0001F60D"));
        QCOMPARE(Recent::read(defaults), (QStringList {u16(u"\U0001F60D"), u16(u"\U0001F389")}));
        // Down a row, then Up twice: back to the search.
        QTest::keyClick(picker.grid(), Qt::Key_Down);
        // A row holds eight cells, so Down goes from 1 to 9; with eleven results that cell exists.
        QCOMPARE(picker.grid()->current(), 9);
        QTest::keyClick(picker.grid(), Qt::Key_Up);
        // The first Up returns from 9 to 1; the second finds no row above and hands the focus to
        // the search.
        QTest::keyClick(picker.grid(), Qt::Key_Up);
        QVERIFY(picker.searchField()->hasFocus());

        // A click on a cell picks it.
        const QRect cell = picker.grid()->cellRect(2);
        // Cell rectangles are in viewport coordinates, so the click has to go to the viewport and
        // not to the grid itself.
        QTest::mouseClick(picker.grid()->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(picked.size(), 2);
        QCOMPARE(picked.at(1).at(0).toString(), u16(u"\u2764\uFE0F"));
        QVERIFY(picker.isVisible());  // closing is the caller's

        // Nothing found: the text, with the search as typed.
        picker.searchField()->setText(u16(u" \U0001F600"));
        auto *content = picker.findChild<QStackedWidget *>();
        QCOMPARE(content->currentWidget(), picker.noMatch());
        QCOMPARE(picker.noMatch()->text(), u16(u"No emoji match \u201C \U0001F600\u201D."));

        // Showing again starts afresh, recent picks first.
        picker.hide();
        picker.show();
        QCOMPARE(picker.query(), QString());
        // Newest first: the clicked heart, the one chosen by keyboard, then the pick stored at the
        // start.
        QCOMPARE(picker.grid()->sections().first().emoji, (QStringList {u16(u"\u2764\uFE0F"), u16(u"\U0001F60D"), u16(u"\U0001F389")}));
    }

    void popsUpUnderItsAnchorAndEscapeCloses()
    {
        QWidget window;
        window.resize(400, 100);
        auto *anchor = new QWidget(&window);
        anchor->setGeometry(20, 10, 30, 20);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        EmojiPicker picker(nullptr, &window);
        picker.popUp(anchor);
        // Although it has a parent, the picker must be a window of its own, or the 400 by 100
        // window would clip it.
        QVERIFY(picker.isWindow() && picker.isVisible());
        QTRY_VERIFY(picker.searchField()->hasFocus());
        QTest::keyClick(picker.searchField(), Qt::Key_Escape);
        QVERIFY(!picker.isVisible());
    }

    void placement_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QPoint>("topLeft");
        // Left edges line up and the gap is 4: 100 + 20 + 4 = 124.
        QTest::newRow("room below") << QRect(100, 100, 30, 20) << QPoint(100, 124);
        // Below, the picker would reach from 724 to 1044, past the bottom at 800, so it goes above
        // and starts at 376.
        QTest::newRow("no room below: above") << QRect(100, 700, 30, 20) << QPoint(100, 700 - 4 - 320);
        // At 900 it would end at 1200; the furthest it may start is 1000 - 300 = 700.
        QTest::newRow("kept off the right edge") << QRect(900, 100, 30, 20) << QPoint(700, 124);
        QTest::newRow("kept off the left edge") << QRect(-50, 100, 30, 20) << QPoint(0, 124);
    }

    void placement()
    {
        QFETCH(QRect, anchor);
        QFETCH(QPoint, topLeft);
        QCOMPARE(EmojiPicker::placement(anchor, QSize(300, 320), QRect(0, 0, 1000, 800)), QRect(topLeft, QSize(300, 320)));
    }

    void aPinnedTitleHidesTheCellsUnderIt()
    {
        EmojiPicker picker(nullptr);
        picker.show();
        EmojiGrid *grid = picker.grid();
        const EmojiGrid::Geometry &geometry = grid->geometry();
        // Scrolled part way into the first section: its title stays at the top over its cells.
        grid->verticalScrollBar()->setValue(geometry.cells.at(16).rect.top() - 4);
        const QRect covered = grid->cellRect(16);
        QCOMPARE(covered.top(), 4);
        QVERIFY(geometry.headers.at(0).rect.height() > 8);
        // Height 6 lies inside the cell, which starts at 4, but also inside the title, which is
        // more than 8 high. The title wins, so no cell is hit there.
        QCOMPARE(grid->cellAt(QPoint(covered.center().x(), 6)), -1);
        const QRect free = grid->cellRect(24);
        // One row further down, at 4 + 34 = 38, the cell's centre is clear of the title.
        QCOMPARE(grid->cellAt(free.center()), 24);
        // Keyboard moves keep the chosen cell clear of the pinned title.
        grid->setCurrent(0);
        QVERIFY(grid->cellRect(0).top() >= geometry.headers.at(0).rect.height());
    }
};

IVRA_TEST(TestEmojiPicker)
#include "tst_emojipicker.moc"
