// RoundButton: the circular toggle of the call window's control bar: a light symbol on a dark disc
// when on, a dark symbol on a faint disc when off; a tint fills it whatever its state.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <optional>

class RoundButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit RoundButton(QWidget *parent = nullptr);

    // The label is the tooltip and the accessible name; `on` shows as the checked state.
    void set(const QString &label, const QString &symbol, bool on, std::optional<QColor> tint = std::nullopt);
    bool isOn() const { return m_on; }
    std::optional<QColor> tint() const { return m_tint; }
    QSize sizeHint() const override { return {44, 44}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The disc's fill and the symbol's colour for a state.
    static QColor fill(bool on, std::optional<QColor> tint, const QPalette &palette);
    static QColor ink(bool on, std::optional<QColor> tint, const QPalette &palette);

protected:
    void paintEvent(QPaintEvent *event) override;
    // The caller decides the state; a click alone changes nothing.
    void nextCheckState() override { }

private:
    QString m_symbol;
    bool m_on = false;
    std::optional<QColor> m_tint;
};
