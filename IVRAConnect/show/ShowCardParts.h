// The pieces of a presentation card in the list: the card's rounded panel, the button that
// opens the presentation (its cover and title, clickable as a whole) and a title cut to a number
// of lines with an ellipsis.
#pragma once

#include <QAbstractButton>
#include <QWidget>

// The card's panel: a rounded rectangle faintly filled and outlined in the text colour.
class ShowCardPanel : public QWidget {
    Q_OBJECT

public:
    explicit ShowCardPanel(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A plain button whose whole rectangle takes clicks; the widgets laid out in it only show.
class ShowCardButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit ShowCardButton(QWidget *parent = nullptr);

    // Adds a widget to the button's column; it takes no clicks of its own.
    void add(QWidget *widget);

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// A wrapping text of at most `lines` lines; what does not fit ends the last line with "…".
class ShowClampedLabel : public QWidget {
    Q_OBJECT

public:
    ShowClampedLabel(const QString &text, int lines, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    // The lines shown at `width`.
    QStringList lines(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const QString m_text;
    const int m_lines;
};
