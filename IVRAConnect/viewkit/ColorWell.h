// ColorWell: a button that shows one opaque colour and lets the user choose another in the
// colour dialog, without opacity.
#pragma once

#include <QColor>
#include <QPointer>
#include <QPushButton>

class QColorDialog;

class ColorWell : public QPushButton {
    Q_OBJECT

public:
    // `label` names the colour to assistive tools and titles the dialog.
    ColorWell(const QString &label, const QColor &color, QWidget *parent = nullptr);
    ~ColorWell() override;

    const QColor &color() const { return m_color; }
    // Sets the colour without reporting it; its alpha is dropped.
    void setColor(const QColor &color);
    // The dialog while it is open, else null.
    QColorDialog *dialog() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // The user chose a colour in the dialog.
    void colorChosen(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void choose();

    QColor m_color;
    QPointer<QColorDialog> m_dialog;
};
