/*
 * Runs the search parts inside a shown main view. Focusing the field opens a panel in the view's
 * overlay, typed text becomes the model's query, and Escape undoes all of it. Separately, the
 * navigation used by search results is checked to move the application's place.
 */
#include <QLabel>
#include <QTest>

#include "ShownMainView.h"
#include "settings/SearchModel.h"
#include "settings/SearchPanel.h"
#include "shell/MainView.h"
#include "shell/SearchParts.h"
#include "support/TestMain.h"
#include "viewkit/SearchField.h"

namespace {

// The main window of a signed-in user with the program's search parts.
struct SearchShown : AppFixture::ShownMainView {
    // The base class needs the finished parts, so they are assembled in a lambda called within the
    // initializer.
    SearchShown()
        : ShownMainView([] {
              MainViewParts parts;
              installSearchParts(parts);
              return parts;
          }())
    {
    }

    // Looked up afresh on each call, because the panel comes and goes with the search; null means
    // that it is closed.
    SearchPanel *panel() const { return view->overlay()->findChild<SearchPanel *>(); }
};

} // namespace

class TestSearchParts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theFieldOpensTheResultsPanel()
    {
        SearchShown shown;
        SearchField *field = shown.view->searchField();
        QVERIFY(!shown.panel());
        shown.model->navigation()->focusSearch();
        QTRY_VERIFY(shown.panel());
        QVERIFY(shown.panel()->emptyHint()->isVisibleTo(shown.panel()));
        // The panel is placed at its own width, under the title bar.
        QCOMPARE(shown.view->overlay()->width(), shown.panel()->sizeHint().width());

        QTest::keyClicks(field, "zq");
        QCOMPARE(qobject_cast<AppSearch *>(shown.view->search())->model()->query(), "zq");
        // The search waits its pause on the chat store's time, then asks the server.
        shown.fixture.timers->advance(SearchModel::delay);
        QTRY_VERIFY(shown.panel()->noMatchLine());
        QCOMPARE(shown.panel()->noMatchLine()->text(), QString::fromUtf8("Nothing matches “zq”."));

        QTest::keyClick(field, Qt::Key_Escape);
        // Escape has to close the panel, empty the field and give up the focus in one press.
        QTRY_VERIFY(!shown.panel());
        QCOMPARE(field->text(), "");
        QVERIFY(!field->hasFocus());
    }

    void navigationMovesTheApplication()
    {
        SearchShown shown;
        AppSearchNavigation navigation(shown.model, nullptr);
        navigation.go(QStringLiteral("c7"));
        QCOMPARE(shown.model->navigation()->place(), (Place {Section::chat, QStringLiteral("c7")}));
        // Opening a direct chat is a task, awaited before the place is read; user "u2" resolves to
        // the conversation "d1".
        TestSupport::awaitTask(navigation.openDirect(QStringLiteral("u2")));
        QCOMPARE(shown.model->navigation()->place(), (Place {Section::chat, QStringLiteral("d1")}));
    }
};

IVRA_TEST(TestSearchParts)
#include "tst_searchparts.moc"
