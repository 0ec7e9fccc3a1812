// FocusKeeper: when a control inside an area goes or is turned off, Qt hands the keyboard to the
// next control in the window's chain, which may lie far off (a window's rail or title bar). The
// keeper gives it to the window instead; moves within the area, and Tab, keep Qt's order.
#pragma once

#include <QObject>

class QWidget;

class FocusKeeper final : public QObject {
    Q_OBJECT

public:
    // Watches `area` for as long as the area lives.
    explicit FocusKeeper(QWidget *area);

private:
    void follow(QWidget *old, QWidget *now);

    QWidget *m_area;
};
