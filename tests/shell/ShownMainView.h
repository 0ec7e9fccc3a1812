// A main view over a signed-in application model, in a shown window of the main window's size.
#pragma once

#include <QBoxLayout>
#include <QTest>
#include <QWidget>

#include "AppModelFixture.h"
#include "shell/MainView.h"
#include "viewkit/ImageCache.h"

namespace AppFixture {

struct ShownMainView {
    Fixture fixture;
    AppModel *model = nullptr;
    ImageCache cache;
    QWidget window;
    MainView *view = nullptr;

    // Signs `account` in, its organization granting `permissions`, and shows a main view with `parts`.
    explicit ShownMainView(MainViewParts parts = {}, const StoredAccount &account = storedAccount(QStringLiteral("u1")),
                           QStringList permissions = {})
    {
        fixture.permissions = std::move(permissions);
        fixture.storeAccounts({account});
        model = fixture.make();
        fixture.waitForPhase(SessionStore::Phase::ready);
        window.resize(1180, 760);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new MainView(model, std::move(parts), &cache, &window);
        layout->addWidget(view);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("the window was not exposed");
    }
    ShownMainView(const ShownMainView &) = delete;
    ShownMainView &operator=(const ShownMainView &) = delete;
};

} // namespace AppFixture
