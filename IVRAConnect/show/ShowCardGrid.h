// ShowCardGrid: a layout of cards in as many equal columns as fit at a minimum width, rows
// filled left to right, each card as wide as its column and as tall as the tallest of its row.
#pragma once

#include <QLayout>
#include <QList>

class ShowCardGrid : public QLayout {
    Q_OBJECT

public:
    // Columns at least `minimumColumn` wide, `spacing` between columns and between rows.
    ShowCardGrid(int minimumColumn, int spacing, QWidget *parent = nullptr);
    ~ShowCardGrid() override;

    // How many columns fit into `width`; at least one.
    int columns(int width) const;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items into `rect` when `apply` is set; returns the height they take.
    int arrange(const QRect &rect, bool apply) const;

    const int m_minimum;
    const int m_spacing;
    QList<QLayoutItem *> m_items;
};
