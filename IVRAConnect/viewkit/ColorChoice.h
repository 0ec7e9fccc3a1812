// ColorChoice: a labelled row of round colour swatches that sets a note colour name, or no colour,
// on a value its owner keeps.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <optional>

class QLabel;

// One option of the row: a 16-point circle in the option's colour (clear for no colour) with a
// ring inside its edge, strong while the option is the value.
class ColorSwatch : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int diameter = 16;
    // Room around the circle for the keyboard focus ring.
    static constexpr int margin = 2;

    explicit ColorSwatch(std::optional<QString> option, QWidget *parent = nullptr);

    const std::optional<QString> &option() const { return m_option; }
    bool isMarked() const { return m_marked; }
    void setMarked(bool marked);

    // What the swatch draws, in its own coordinates.
    struct Face {
        QRectF circle;
        QColor fill;     // transparent for no colour
        QRectF ring;     // the ring's centre line: its stroke lies inside the circle's edge
        qreal ringWidth = 0;
        QColor ringColor;
        QRectF symbol;   // the slash symbol over the no-colour option; empty otherwise
    };
    static Face face(const std::optional<QString> &option, bool marked, const QPalette &palette);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::optional<QString> m_option;
    bool m_marked = false;
};

class ColorChoice : public QWidget {
    Q_OBJECT

public:
    // Between neighbouring circles.
    static constexpr int spacing = 5;

    ColorChoice(const QString &label, std::optional<QString> value, bool allowNone, QWidget *parent = nullptr);

    QString label() const;
    bool allowNone() const { return m_allowNone; }
    std::optional<QString> value() const { return m_value; }
    // The owner's value changed; marks its swatch without reporting a choice.
    void setValue(std::optional<QString> value);

    // No colour first when allowed, then the nine names in order.
    static QList<std::optional<QString>> options(bool allowNone);
    QList<ColorSwatch *> swatches() const { return m_swatches; }
    // Tooltip and accessible name: "No colour", or the name with its first letter in upper case.
    static QString optionName(const std::optional<QString> &option);

    // Moves the keyboard focus `step` swatches on from `from`, staying within the row.
    void moveFocus(ColorSwatch *from, int step);

Q_SIGNALS:
    // Every press of a swatch, also of the one already marked.
    void valueChanged(const std::optional<QString> &value);

private:
    void choose(const std::optional<QString> &option);
    void mark();

    QLabel *m_label;
    bool m_allowNone;
    std::optional<QString> m_value;
    QList<ColorSwatch *> m_swatches;
};
