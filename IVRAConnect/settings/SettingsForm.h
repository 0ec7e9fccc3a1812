// SettingsForm: the grouped form of the settings tabs: rounded groups of rows, each row a title
// (with an optional second line) at the left and its control at the right, hairlines between rows.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;
class ToggleSwitch;

// One rounded group of rows.
class FormGroup : public QWidget {
    Q_OBJECT

public:
    explicit FormGroup(QWidget *parent = nullptr);

    // A row of a title, an optional second line under it and `control` at the right edge (none:
    // the title alone). Returns the row.
    QWidget *addRow(const QString &title, QWidget *control = nullptr, const QString &caption = {});
    // A row that is all the caller's.
    QWidget *addRow(QWidget *content);

    static constexpr int radius = 8;
    static constexpr int rowInset = 10;  // left and right inside a row
    static constexpr int rowHeight = 30; // the least height of a row

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_rows;
};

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
