// ColorChoice: swatch faces, the row and the swatches' accessibility.
#include "viewkit/ColorChoice.h"

#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

#include "viewkit/Icons.h"
#include "viewkit/NoteColors.h"
#include "viewkit/Theme.h"

namespace {

const QString slashSymbol = QStringLiteral("slash.circle");

// A swatch is a button that reads out as selected while it is the value.
class SwatchAccessible final : public QAccessibleWidget {
public:
    explicit SwatchAccessible(ColorSwatch *swatch) : QAccessibleWidget(swatch, QAccessible::Button) { }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = static_cast<const ColorSwatch *>(widget())->isMarked();
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &action) override
    {
        if (action == pressAction())
            static_cast<ColorSwatch *>(widget())->click();
    }
};

QAccessibleInterface *swatchAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("ColorSwatch") && object && object->isWidgetType())
        return new SwatchAccessible(static_cast<ColorSwatch *>(object));
    return nullptr;
}

} // namespace

ColorSwatch::ColorSwatch(std::optional<QString> option, QWidget *parent) : QAbstractButton(parent), m_option(std::move(option))
{
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(swatchAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    const QString name = ColorChoice::optionName(m_option);
    setToolTip(name);
    setAccessibleName(name);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    if (!m_option)
        setProperty("symbol", slashSymbol);
    setFixedSize(sizeHint());
}

void ColorSwatch::setMarked(bool marked)
{
    if (m_marked == marked)
        return;
    m_marked = marked;
    update();
    QAccessibleStateChangeEvent event(this, [] {
        QAccessible::State changed;
        changed.selected = true;
        return changed;
    }());
    QAccessible::updateAccessibility(&event);
}

ColorSwatch::Face ColorSwatch::face(const std::optional<QString> &option, bool marked, const QPalette &palette)
{
    Face face;
    face.circle = QRectF(margin, margin, diameter, diameter);
    face.fill = option ? NoteColors::color(*option, palette) : QColor(Qt::transparent);
    face.ringWidth = marked ? 2 : 1;
    const qreal inset = face.ringWidth / 2;
    face.ring = face.circle.adjusted(inset, inset, -inset, -inset);
    face.ringColor = palette.color(QPalette::WindowText);
    if (!marked)
        face.ringColor.setAlphaF(0.2);
    if (!option) {
        // The symbol at the size of a 12-point glyph, centred on the circle.
        const qreal side = 13;
        face.symbol = QRectF(face.circle.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    }
    return face;
}

QSize ColorSwatch::sizeHint() const
{
    return {diameter + 2 * margin, diameter + 2 * margin};
}

void ColorSwatch::paintEvent(QPaintEvent *)
{
    const Face shape = face(m_option, m_marked, palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shape.fill);
    painter.drawEllipse(shape.circle);
    if (!shape.symbol.isEmpty())
        Icons::icon(slashSymbol, Theme::secondaryText(palette())).paint(&painter, shape.symbol.toAlignedRect());
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(shape.ringColor, shape.ringWidth));
    painter.drawEllipse(shape.ring);
    if (hasFocus()) {
        // Just outside the circle, in the margin kept for it.
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        painter.drawEllipse(shape.circle.adjusted(-1, -1, 1, 1));
    }
}

void ColorSwatch::keyPressEvent(QKeyEvent *event)
{
    auto *row = qobject_cast<ColorChoice *>(parentWidget());
    if (row && event->modifiers() == Qt::NoModifier && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        row->moveFocus(this, event->key() == Qt::Key_Left ? -1 : 1);
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

ColorChoice::ColorChoice(const QString &label, std::optional<QString> value, bool allowNone, QWidget *parent)
    : QWidget(parent), m_label(new QLabel(label, this)), m_allowNone(allowNone), m_value(std::move(value))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    row->addSpacing(12);
    for (const std::optional<QString> &option : options(allowNone)) {
        auto *swatch = new ColorSwatch(option, this);
        connect(swatch, &QAbstractButton::clicked, this, [this, option] { choose(option); });
        if (!m_swatches.isEmpty())
            row->addSpacing(spacing - 2 * ColorSwatch::margin);
        row->addWidget(swatch, 0, Qt::AlignVCenter);
        m_swatches.append(swatch);
    }
    row->addStretch(1);
    m_label->setBuddy(m_swatches.constFirst());
    mark();
}

QString ColorChoice::label() const
{
    return m_label->text();
}

void ColorChoice::setValue(std::optional<QString> value)
{
    m_value = std::move(value);
    mark();
}

QList<std::optional<QString>> ColorChoice::options(bool allowNone)
{
    QList<std::optional<QString>> list;
    if (allowNone)
        list.append(std::nullopt);
    for (const QString &name : NoteColors::names())
        list.append(name);
    return list;
}

QString ColorChoice::optionName(const std::optional<QString> &option)
{
    return option ? NoteColors::displayName(*option) : QStringLiteral("No colour");
}

void ColorChoice::moveFocus(ColorSwatch *from, int step)
{
    const qsizetype index = m_swatches.indexOf(from) + step;
    if (index >= 0 && index < m_swatches.size())
        m_swatches.at(index)->setFocus(Qt::TabFocusReason);
}

void ColorChoice::choose(const std::optional<QString> &option)
{
    // Set again even when it is the value already; nothing toggles off.
    m_value = option;
    mark();
    Q_EMIT valueChanged(m_value);
}

void ColorChoice::mark()
{
    for (ColorSwatch *swatch : std::as_const(m_swatches))
        swatch->setMarked(swatch->option() == m_value);
}
