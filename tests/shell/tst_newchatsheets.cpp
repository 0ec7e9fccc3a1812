/*
 * Builds the new-chat sheets through the factory that installChatParts puts into MainViewParts,
 * once for each mode, against a signed-in model. The dialog class, its title and its navigation
 * child show which sheet the factory chose. The model must reach the ready phase first, since the
 * sheets read its session and organization.
 */
#include <QLabel>
#include <QTest>

#include "AppModelFixture.h"
#include "chat/BrowseChannels.h"
#include "chat/NewConversation.h"
#include "shell/ChatParts.h"
#include "support/TestMain.h"

class TestNewChatSheets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eachModeGetsItsSheet()
    {
        AppFixture::Fixture fixture;
        // The stored organization "o1" is where "Org o1" in the browse sheet's title comes from.
        fixture.storeAccounts({AppFixture::storedAccount("u1", "o1")});
        AppModel *model = fixture.make();
        QVERIFY(fixture.waitForPhase(SessionStore::Phase::ready));
        MainViewParts parts;
        installChatParts(parts);
        QVERIFY(parts.newChatSheet);
        QWidget window;

        // The sheets have a parent and an owning pointer as well. Declared after the window, they
        // are destroyed before it, so the window never deletes a sheet that a pointer still holds.
        std::unique_ptr<QDialog> chat(parts.newChatSheet(model, AppNavigation::NewChatMode::chat, &window));
        auto *conversation = qobject_cast<NewConversation *>(chat.get());
        QVERIFY(conversation);
        QVERIFY(!conversation->channel());
        QCOMPARE(chat->parentWidget(), &window);
        // The sheet's navigation follows the model and goes with the sheet.
        auto *navigation = chat->findChild<ChatNavigation *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(navigation);
        QCOMPARE(navigation->session(), model->session());

        // The fixture's member is not staff: a channel request gets the chat mode.
        std::unique_ptr<QDialog> channel(parts.newChatSheet(model, AppNavigation::NewChatMode::channel, &window));
        QVERIFY(qobject_cast<NewConversation *>(channel.get()));
        QCOMPARE(channel->findChild<QLabel *>("title")->text(), "New chat");

        std::unique_ptr<QDialog> browse(parts.newChatSheet(model, AppNavigation::NewChatMode::browse, &window));
        QVERIFY(qobject_cast<BrowseChannels *>(browse.get()));
        QCOMPARE(browse->findChild<QLabel *>("title")->text(), "Public channels in Org o1");
    }
};

IVRA_TEST(TestNewChatSheets)
#include "tst_newchatsheets.moc"
