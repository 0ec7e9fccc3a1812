// A window with a button and, below it, the screen under test, kept as the main window keeps its
// sections: the button is where Qt's focus chain would hand the keyboard when the screen's
// focused control goes.
#pragma once

#include <QBoxLayout>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include "viewkit/FocusKeeper.h"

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
        new FocusKeeper(screen);
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("the window did not become active");
        return screen;
    }
};
