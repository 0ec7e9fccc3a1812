// DevicesMenu: the control bar's round button with the menu of the call's microphones, speakers
// and cameras; the device in use carries a check mark and choosing one switches to it for this
// call only.
#pragma once

#include <QPointer>

#include "calls/RoundButton.h"

class CallStore;
class QMenu;

class DevicesMenu : public RoundButton {
    Q_OBJECT

public:
    explicit DevicesMenu(CallStore *calls, QWidget *parent = nullptr);

    QMenu *menu() const { return m_menu; }
    // Fills the menu from the media's devices as they are now; empty before the media exists.
    void refill();

private:
    QPointer<CallStore> m_calls;
    QMenu *m_menu;
};
