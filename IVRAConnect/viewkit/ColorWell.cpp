#include "viewkit/ColorWell.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

ColorWell::ColorWell(const QString &label, const QColor &color, QWidget *parent)
    : QPushButton(parent)
{
    setAutoDefault(false);
    setToolTip(label);
    setAccessibleName(label);
    setColor(color);
    connect(this, &QPushButton::clicked, this, &ColorWell::choose);
}

ColorWell::~ColorWell()
{
    // The dialog belongs to the window; it goes with the well it would report to.
    if (m_dialog)
        m_dialog->close();
}

void ColorWell::setColor(const QColor &color)
{
    m_color = color.toRgb();
    m_color.setAlpha(255);
    update();
}

QColorDialog *ColorWell::dialog() const
{
    return m_dialog;
}

QSize ColorWell::sizeHint() const
{
    return {44, 24};
}

void ColorWell::choose()
{
    if (m_dialog) {
        m_dialog->raise();
        return;
    }
    auto *dialog = new QColorDialog(m_color, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QColorDialog::ShowAlphaChannel, false);
    dialog->setWindowTitle(accessibleName());
    connect(dialog, &QColorDialog::colorSelected, this, [this](const QColor &chosen) {
        setColor(chosen);
        Q_EMIT colorChosen(m_color);
    });
    m_dialog = dialog;
    dialog->open();
}

void ColorWell::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    // The colour sits inside the bevel with a faint line around it, so that white shows on white.
    const QRectF inner = QRectF(rect()).adjusted(5, 5, -5, -5);
    QColor edge = palette().color(QPalette::WindowText);
    edge.setAlphaF(0.25f);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(m_color);
    painter.drawRoundedRect(inner.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
}
