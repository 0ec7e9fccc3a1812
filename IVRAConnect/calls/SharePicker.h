// SharePicker: a sheet of the call window.
#pragma once

#include <QDialog>
#include <QPointer>

class CallStore;

class SharePicker : public QDialog {
    Q_OBJECT

public:
    explicit SharePicker(CallStore *calls, QWidget *parent = nullptr);

private:
    QPointer<CallStore> m_calls;
};
