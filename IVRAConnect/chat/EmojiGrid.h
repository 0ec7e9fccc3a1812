// EmojiGrid: the emoji picker's scrolling list of titled sections, eight emoji cells a row,
// drawn in one view (a few hundred cells need no widgets of their own). A section's title stays
// pinned at the top while its cells scroll under it. Pointer and keyboard both choose a cell.
#pragma once

#include <QAbstractScrollArea>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class EmojiGrid : public QAbstractScrollArea {
    Q_OBJECT

public:
    struct Section {
        QString title;
        QStringList emoji;
        friend bool operator==(const Section &, const Section &) = default;
    };

    // Where everything lies in the scrolled content, worked out once per set of sections.
    struct Geometry {
        struct Header {
            QString title;
            QRect rect;
            int firstCell = 0;
            int endCell = 0;  // one past the section's last cell
            int bottom = 0;   // where the section ends
        };
        struct Cell {
            QString emoji;
            QRect rect;
            int row = 0;     // among all rows of all sections
            int column = 0;
        };
        QList<Header> headers;
        QList<Cell> cells;
        QList<QList<int>> rows;  // cell indices of each row
        int height = 0;
    };

    static constexpr int columns = 8;
    static constexpr int cellSide = 30;
    static constexpr int cellGap = 4;
    static constexpr int sectionGap = 6;
    static constexpr int headerPadding = 2;

    explicit EmojiGrid(QWidget *parent = nullptr);

    void setSections(QList<Section> sections);
    const QList<Section> &sections() const { return m_sections; }
    const Geometry &geometry() const { return m_geometry; }
    static Geometry layOut(const QList<Section> &sections, int headerHeight);

    // The keyboard's cell, -1 for none.
    int current() const { return m_current; }
    void setCurrent(int cell);
    QString currentEmoji() const;
    int hovered() const { return m_hovered; }
    // The cell at a point of the viewport, -1 for none (a pinned title hides the cells under it).
    int cellAt(const QPoint &viewportPoint) const;
    // Where a cell lies in the viewport now.
    QRect cellRect(int cell) const;

    // The face emoji are drawn in: a colour emoji font at 20 points of a 13-point body.
    static QFont emojiFont();

    QSize sizeHint() const override;

Q_SIGNALS:
    void picked(const QString &emoji);
    // Up from the first row: the search field's turn.
    void leftTop();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int headerHeight() const;
    void relayOut();
    void updateScrollRange();
    void moveRows(int by);
    // The title pinned at the top of the viewport for the section in view, if any.
    int pinnedHeader() const;
    void scrollToCell(int cell);
    void setHovered(int cell);

    QList<Section> m_sections;
    Geometry m_geometry;
    int m_current = -1;
    int m_hovered = -1;
    int m_pressed = -1;
};
