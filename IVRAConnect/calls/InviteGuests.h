// InviteGuests: a sheet of the call window.
#pragma once

#include <QDialog>
#include <QPointer>

class CallStore;

class InviteGuests : public QDialog {
    Q_OBJECT

public:
    explicit InviteGuests(CallStore *calls, QWidget *parent = nullptr);

private:
    QPointer<CallStore> m_calls;
};
