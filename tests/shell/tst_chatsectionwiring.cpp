#include <QTest>
#include <QToolButton>

#include "ShownMainView.h"
#include "chat/ChatList.h"
#include "chat/ChatSection.h"
#include "chat/ConversationView.h"
#include "shell/ChatParts.h"
#include "shell/MainView.h"
#include "support/TestMain.h"

namespace {

MainViewParts chatParts()
{
    MainViewParts parts;
    installChatParts(parts);
    return parts;
}

// The main window of a signed-in user who may chat, with the program's chat parts.
struct ChatShown : AppFixture::ShownMainView {
    ChatShown()
        : ShownMainView(chatParts(), AppFixture::storedAccount(QStringLiteral("u1"), QStringLiteral("o1")),
                        {QStringLiteral("messaging.use")})
    {
    }
    ChatSection *section() const { return view->findChild<ChatSection *>(); }
};

} // namespace

class TestChatSectionWiring : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theMainWindowShowsTheChatSection()
    {
        ChatShown shown;
        QPointer<ChatSection> section = shown.section();
        QVERIFY(section);
        QVERIFY(section->allowed());
        QVERIFY(section->list());
        QVERIFY(section->findChild<ChatNavigation *>());

        // The window's button shows and hides the list.
        QTest::mouseClick(shown.view->chatListToggle(), Qt::LeftButton);
        QVERIFY(!section->list());
        QTest::mouseClick(shown.view->chatListToggle(), Qt::LeftButton);
        QVERIFY(section->list());

        shown.model->navigation()->go(Place {Section::chat, QStringLiteral("c7")});
        QCOMPARE(section->conversation()->conversationId(), QStringLiteral("c7"));

        // Another section drops the chat section, its navigation with it.
        shown.model->navigation()->go(Place {Section::calendar, std::nullopt});
        QTRY_VERIFY(!section);
    }
};

IVRA_TEST(TestChatSectionWiring)
#include "tst_chatsectionwiring.moc"
