// AppMark: the program's mark, drawn from its SVG at a fixed square size.
#pragma once

#include <QWidget>

class AppMark : public QWidget {
    Q_OBJECT

public:
    explicit AppMark(int side, QWidget *parent = nullptr);

    // The mark as an icon, for window icons and the like.
    static QIcon icon();

    QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_side;
};
