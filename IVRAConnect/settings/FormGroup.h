// FormGroup: one rounded group of the settings form: rows of a title (with an optional second
// line) at the left and its control at the right, hairlines between rows.
#pragma once

#include <QString>
#include <QWidget>

class QVBoxLayout;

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
