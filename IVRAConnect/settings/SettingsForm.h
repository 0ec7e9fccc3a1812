// SettingsForm: the grouped form of the settings tabs: a stack of rounded groups (FormGroup) under
// their headers.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "settings/FormGroup.h"

class QLabel;
class QVBoxLayout;
class ToggleSwitch;

class SettingsForm : public QWidget {
    Q_OBJECT

public:
    explicit SettingsForm(QWidget *parent = nullptr);

    // A new group at the end, under `header` when one is given.
    FormGroup *addGroup(const QString &header = {});
    // Room that pushes the groups to the top.
    void finish();

    static constexpr int margin = 20;
    static constexpr int spacing = 14;

protected:
    void changeEvent(QEvent *event) override;

private:
    QVBoxLayout *m_stack;
};

// A switch without a label of its own, named for accessibility by its row's title.
ToggleSwitch *formSwitch(const QString &name, const QString &title, QWidget *parent);
