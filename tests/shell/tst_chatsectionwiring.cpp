#include <QBoxLayout>
#include <QTest>
#include <QToolButton>

#include "AppModelFixture.h"
#include "chat/ChatList.h"
#include "chat/ChatSection.h"
#include "chat/ConversationView.h"
#include "shell/ChatParts.h"
#include "shell/MainView.h"
#include "support/TestMain.h"

namespace {

// The main window of a signed-in user who may chat, with the program's chat parts.
struct Shown {
    AppFixture::Fixture fixture;
    AppModel *model = nullptr;
    ImageCache cache;
    QWidget window;
    MainView *view = nullptr;

    Shown()
    {
        fixture.transport->handler = [this](const HTTPRequest &request) {
            if (request.url.path().endsWith(QLatin1String("/organizations/current")))
                return FakeTransport::data(R"({"organization":{"id":"o1","name":"Org o1"},)"
                                           R"("membership":{"kind":"member"},"permissions":["messaging.use"]})");
            return fixture.answer(request);
        };
        fixture.storeAccounts({AppFixture::storedAccount(QStringLiteral("u1"), QStringLiteral("o1"))});
        model = fixture.make();
        fixture.waitForPhase(SessionStore::Phase::ready);
        MainViewParts parts;
        installChatParts(parts);
        window.resize(1180, 760);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new MainView(model, std::move(parts), &cache, &window);
        layout->addWidget(view);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("the window was not exposed");
    }
    ChatSection *section() const { return view->findChild<ChatSection *>(); }
};

} // namespace

class TestChatSectionWiring : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theMainWindowShowsTheChatSection()
    {
        Shown shown;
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

        shown.model->go(Place {Section::chat, QStringLiteral("c7")});
        QCOMPARE(section->conversation()->conversationId(), QStringLiteral("c7"));

        // Another section drops the chat section, its navigation with it.
        shown.model->go(Place {Section::calendar, std::nullopt});
        QTRY_VERIFY(!section);
    }
};

IVRA_TEST(TestChatSectionWiring)
#include "tst_chatsectionwiring.moc"
