// A window with a button and, below it, the screen under test: the button is where Qt's focus
// chain hands the keyboard when the screen's focused control goes without a place for it.
#pragma once

#include <QBoxLayout>
#include <QPushButton>
#include <QTest>
#include <QWidget>

struct NeighbourWindow {
    QWidget window;
    QVBoxLayout *column = new QVBoxLayout(&window);
    QPushButton *neighbour = new QPushButton(QStringLiteral("Chat"), &window);

    NeighbourWindow() { column->addWidget(neighbour); }

    // Takes `screen`, made with `&window` as its parent, and shows the window active.
    template <typename Screen>
    Screen *show(Screen *screen)
    {
        column->addWidget(screen);
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("the window did not become active");
        return screen;
    }
};
