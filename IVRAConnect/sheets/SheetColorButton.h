// SheetColorButton: the toolbar's colour control: an icon over a bar of the current colour, and a
// pop-up of no colour, the theme colours with their shades, the standard colours and a custom
// colour. It reports the choice as "#rrggbb" text, or none, and applies nothing itself.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QToolButton>
#include <optional>

class SheetColorPopup;

// One colour of the palettes: its name, and its "#rrggbb" text.
struct SheetSwatchEntry {
    QString label;
    QString color;
};

// A 16 × 16 square of one palette colour with a border inside its edge; the border is strong
// (the accent, 2 wide) while the swatch is the current colour.
class SheetSwatch : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int side = 16;

    SheetSwatch(SheetSwatchEntry entry, bool marked, QWidget *parent = nullptr);

    const SheetSwatchEntry &entry() const { return m_entry; }
    bool isMarked() const { return m_marked; }
    // The border's width and colour for the palette.
    static std::pair<qreal, QColor> border(bool marked, const QPalette &palette);

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SheetSwatchEntry m_entry;
    bool m_marked;
};

class SheetColorButton : public QToolButton {
    Q_OBJECT

public:
    SheetColorButton(const QString &label, const QString &symbol, const QString &noneLabel, QWidget *parent = nullptr);

    // The current colour; the bar shows it and the matching swatches are marked.
    const std::optional<QString> &value() const { return m_value; }
    void setValue(const std::optional<QString> &value);
    const QString &noneLabel() const { return m_noneLabel; }
    // The colour the custom picker holds; black at first.
    const QColor &custom() const { return m_custom; }
    void setCustom(const QColor &color) { m_custom = color; }

    // The pop-up while it is open, else null.
    SheetColorPopup *popup() const;
    bool isOpen() const;
    void setOpen(bool open);

    // The ten base colours, the six theme rows built from them (the base, three lighter rows at
    // 80, 60 and 40 %, two darker at 25 and 50 %), and the ten standard colours.
    static const QList<SheetSwatchEntry> &base();
    static const QList<QList<SheetSwatchEntry>> &theme();
    static const QList<SheetSwatchEntry> &standard();

    // What the face draws: the icon square and the colour bar under it.
    static QRect iconRect(const QRect &face);
    static QRect barRect(const QRect &face);

    QSize sizeHint() const override { return {22, 20}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // One choice: "#rrggbb", or none for the no-colour choice. The pop-up is closed by then.
    void picked(const std::optional<QString> &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    friend class SheetColorPopup;
    void choose(const std::optional<QString> &color);

    QString m_symbol;
    QString m_noneLabel;
    std::optional<QString> m_value;
    QColor m_custom = Qt::black;
    QPointer<SheetColorPopup> m_popup;
};

// The pop-up's content: the no-colour button, the two palettes and the custom colour.
class SheetColorPopup : public QFrame {
    Q_OBJECT

public:
    explicit SheetColorPopup(SheetColorButton &button);

    QList<SheetSwatch *> swatches() const { return m_swatches; }
    // The custom colour's well and its "Use" button.
    QAbstractButton *customWell() const { return m_well; }
    QAbstractButton *useButton() const { return m_use; }
    QAbstractButton *noneButton() const { return m_none; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QWidget *rows(const QList<QList<SheetSwatchEntry>> &rows);
    void pickCustom();
    void paintWell();

    SheetColorButton &m_button;
    QList<SheetSwatch *> m_swatches;
    QAbstractButton *m_none;
    QAbstractButton *m_well;
    QAbstractButton *m_use;
};
