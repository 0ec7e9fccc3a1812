/*
 * Draws a toolbar colour button and runs the pop-up of swatches behind it. A click toggles the
 * pop-up, which is built from the static palettes and the button's current value and custom
 * colour. A swatch, the no-colour button and "Use" end in choose, which closes the pop-up and then
 * emits picked. The button's own value changes only through setValue, so the listener must hand
 * the colour back before the bar follows. A custom colour takes a longer path: a dialog replaces
 * the pop-up, its choice is stored on the button, and the pop-up opens again.
 */
#include "sheets/SheetColorButton.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QVBoxLayout>

#include "sheets/SheetCaption.h"
#include "sheets/SheetGeometry.h"
#include "sheets/SheetHex.h"
#include "viewkit/Icons.h"
#include "viewkit/Theme.h"

namespace {

// Each shade row keeps the order of the base row, so a column of the pop-up shows one base colour
// and its shades.
QList<QList<SheetSwatchEntry>> buildTheme()
{
    const QList<SheetSwatchEntry> &base = SheetColorButton::base();
    QList<QList<SheetSwatchEntry>> rows {base};
    const auto shades = [&rows, &base](const QString &word, const QString &toward, std::initializer_list<double> fractions) {
        for (const double fraction : fractions) {
            QList<SheetSwatchEntry> row;
            // The cast truncates: the fractions used below give 80, 60, 40, 25 and 50, but 0.29
            // would give 28.
            const int percent = int(fraction * 100);
            // Blue in the first lighter row gets the label "Blue, lighter 80%", which the swatch
            // uses as tooltip and accessible name.
            for (const SheetSwatchEntry &entry : base)
                row.append({entry.label + QStringLiteral(", ") + word + u' ' + QString::number(percent) + u'%',
                            SheetGeometry::mix(entry.color, toward, fraction)});
            rows.append(row);
        }
    };
    shades(QStringLiteral("lighter"), QStringLiteral("#ffffff"), {0.8, 0.6, 0.4});
    shades(QStringLiteral("darker"), QStringLiteral("#000000"), {0.25, 0.5});
    return rows;
}

} // namespace

// ---- SheetSwatch ----

SheetSwatch::SheetSwatch(SheetSwatchEntry entry, bool marked, QWidget *parent)
    : QAbstractButton(parent), m_entry(std::move(entry)), m_marked(marked)
{
    setFixedSize(side, side);
    // Read from the member, because the parameter was moved from in the initialiser list.
    setToolTip(m_entry.label);
    setAccessibleName(m_entry.label);
    setCursor(Qt::PointingHandCursor);
}

std::pair<qreal, QColor> SheetSwatch::border(bool marked, const QPalette &palette)
{
    if (marked)
        return {2, palette.color(QPalette::Highlight)};
    // The text colour at 15 % opacity keeps the faint border visible on both light and dark
    // palettes.
    QColor faint = palette.color(QPalette::WindowText);
    faint.setAlphaF(0.15f);
    return {1, faint};
}

void SheetSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF square(0, 0, side, side);
    // Text that gives no colour leaves the square unfilled, with its border still drawn.
    painter.fillRect(square, SheetHex::color(m_entry.color).value_or(Qt::transparent));
    // Half the width is taken off each side: the marked border of 2 runs along 1 and 15 and covers
    // 0 to 2 and 14 to 16; the plain border of 1 runs along 0.5 and 15.5.
    const auto [width, color] = border(m_marked, palette());
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    // The stroke lies inside the square's edge.
    painter.drawRect(square.adjusted(width / 2, width / 2, -width / 2, -width / 2));
    // The swatch paints itself without the style's help, so keyboard focus has to be drawn here as
    // well.
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.drawRect(square.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

// ---- SheetColorButton ----

SheetColorButton::SheetColorButton(const QString &label, const QString &symbol, const QString &noneLabel,
                                   QWidget *parent)
    : QToolButton(parent), m_symbol(symbol), m_noneLabel(noneLabel)
{
    setAutoRaise(true);
    setToolTip(label);
    setAccessibleName(label);
    setProperty("symbol", symbol);
    setFixedSize(sizeHint());
    connect(this, &QToolButton::clicked, this, [this] { setOpen(!isOpen()); });
}

// Emits nothing, so a listener can call it in answer to picked without a loop. A pop-up that is
// already open keeps the marks it was built with.
void SheetColorButton::setValue(const std::optional<QString> &value)
{
    if (m_value == value)
        return;
    m_value = value;
    update();
}

SheetColorPopup *SheetColorButton::popup() const
{
    return isOpen() ? m_popup.data() : nullptr;
}

// A closed pop-up lives on until its deferred deletion, so the pointer alone does not tell;
// visibility does. Once the pop-up is deleted the QPointer reads as null.
bool SheetColorButton::isOpen() const
{
    return m_popup && m_popup->isVisible();
}

void SheetColorButton::setOpen(bool open)
{
    if (open == isOpen())
        return;
    if (!open) {
        m_popup->close();
        return;
    }
    // Built afresh at each opening, so that it marks the current value.
    delete m_popup;
    m_popup = new SheetColorPopup(*this);
    m_popup->adjustSize();
    // The pop-up is a window, so it is placed in screen coordinates: its top left corner goes 2
    // below the button's lower left one.
    m_popup->move(mapToGlobal(QPoint(0, height() + 2)));
    m_popup->show();
}

void SheetColorButton::choose(const std::optional<QString> &color)
{
    // Closing comes first so that listeners find the button closed. The swatch whose click led
    // here still exists afterwards, since the pop-up's deletion on close is deferred.
    setOpen(false);
    Q_EMIT picked(color);
}

// Built at the first call and kept until exit, so the returned reference stays valid. The order
// here sets the columns of the theme rows.
const QList<SheetSwatchEntry> &SheetColorButton::base()
{
    static const QList<SheetSwatchEntry> entries {
        {QStringLiteral("Black"), QStringLiteral("#000000")}, {QStringLiteral("White"), QStringLiteral("#ffffff")},
        {QStringLiteral("Slate"), QStringLiteral("#475569")}, {QStringLiteral("Blue"), QStringLiteral("#2563eb")},
        {QStringLiteral("Red"), QStringLiteral("#dc2626")},   {QStringLiteral("Orange"), QStringLiteral("#ea580c")},
        {QStringLiteral("Gold"), QStringLiteral("#ca8a04")},  {QStringLiteral("Green"), QStringLiteral("#16a34a")},
        {QStringLiteral("Teal"), QStringLiteral("#0891b2")},  {QStringLiteral("Violet"), QStringLiteral("#7c3aed")},
    };
    return entries;
}

const QList<QList<SheetSwatchEntry>> &SheetColorButton::theme()
{
    static const QList<QList<SheetSwatchEntry>> rows = buildTheme();
    return rows;
}

// No shades are built from these; the pop-up shows them as a single row.
const QList<SheetSwatchEntry> &SheetColorButton::standard()
{
    static const QList<SheetSwatchEntry> entries {
        {QStringLiteral("Dark red"), QStringLiteral("#991b1b")},
        {QStringLiteral("Bright red"), QStringLiteral("#ff0000")},
        {QStringLiteral("Amber"), QStringLiteral("#ffc000")},
        {QStringLiteral("Yellow"), QStringLiteral("#ffff00")},
        {QStringLiteral("Light green"), QStringLiteral("#92d050")},
        {QStringLiteral("Bright green"), QStringLiteral("#00b050")},
        {QStringLiteral("Sky blue"), QStringLiteral("#00b0f0")},
        {QStringLiteral("Royal blue"), QStringLiteral("#0070c0")},
        {QStringLiteral("Navy"), QStringLiteral("#002060")},
        {QStringLiteral("Purple"), QStringLiteral("#7030a0")},
    };
    return entries;
}

QRect SheetColorButton::iconRect(const QRect &face)
{
    // The 12-point icon over the 3-point bar, the pair centred in the face.
    const int top = face.top() + (face.height() - 15) / 2;
    // In a face of 22 by 20 at the origin, top is (20 - 15) / 2 = 2 after truncation and left is
    // (22 - 12) / 2 = 5.
    return {face.left() + (face.width() - 12) / 2, top, 12, 12};
}

QRect SheetColorButton::barRect(const QRect &face)
{
    const QRect icon = iconRect(face);
    // QRect's bottom is the last row inside it, hence the 1: with the icon on rows 2 to 13 the bar
    // takes rows 14 to 16, from column 3.
    return {face.left() + (face.width() - 16) / 2, icon.bottom() + 1, 16, 3};
}

void SheetColorButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // Icon and text are removed from the option so that the style draws just the button's
    // background and state; the icon and the bar are then painted on top.
    option.icon = QIcon();
    option.text.clear();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    Icons::icon(m_symbol).paint(&painter, iconRect(rect()), Qt::AlignCenter, mode);
    // With no value the bar is transparent and the face shows through. Unlike the icon, the bar
    // looks the same when the button is disabled.
    painter.fillRect(barRect(rect()), SheetHex::color(m_value).value_or(Qt::transparent));
}

// ---- SheetColorPopup ----

SheetColorPopup::SheetColorPopup(SheetColorButton &button) : QFrame(&button, Qt::Popup), m_button(button)
{
    setObjectName(QStringLiteral("colorPopup"));
    setFrameShape(QFrame::StyledPanel);
    // The button's setOpen relies on this: closing is enough to get rid of the pop-up, however it
    // was closed.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);

    auto *none = new QPushButton(button.noneLabel(), this);
    none->setObjectName(QStringLiteral("noColor"));
    connect(none, &QPushButton::clicked, this, [this] { m_button.choose(std::nullopt); });
    m_none = none;
    column->addWidget(none, 0, Qt::AlignLeft);
    column->addWidget(new SheetCaption(QStringLiteral("Theme colours"), this));
    column->addWidget(rows(SheetColorButton::theme()));
    column->addWidget(new SheetCaption(QStringLiteral("Standard colours"), this));
    // Wrapped as one row and added after the theme, so swatches() holds the 60 theme swatches
    // first and the standard ones from index 60.
    column->addWidget(rows({SheetColorButton::standard()}));

    auto *custom = new QHBoxLayout;
    custom->setSpacing(6);
    auto *well = new QToolButton(this);
    well->setObjectName(QStringLiteral("customColor"));
    well->setText(QStringLiteral("Custom"));
    well->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    well->setAccessibleName(QStringLiteral("Custom"));
    connect(well, &QToolButton::clicked, this, &SheetColorPopup::pickCustom);
    m_well = well;
    // Needs m_well to be set. Painting once is enough for the dialog's choice, as that comes back
    // in a newly built pop-up.
    paintWell();
    auto *use = new QPushButton(QStringLiteral("Use"), this);
    use->setObjectName(QStringLiteral("useCustom"));
    connect(use, &QPushButton::clicked, this,
            [this] { m_button.choose(SheetHex::text(m_button.custom())); });
    m_use = use;
    custom->addWidget(well);
    custom->addWidget(use);
    custom->addStretch(1);
    column->addLayout(custom);
}

QWidget *SheetColorPopup::rows(const QList<QList<SheetSwatchEntry>> &rows)
{
    auto *block = new QWidget(this);
    auto *lines = new QVBoxLayout(block);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    // An empty value equals no entry, so nothing is marked then; entries with the same text would
    // be marked together.
    const std::optional<QString> &value = m_button.value();
    for (const QList<SheetSwatchEntry> &row : rows) {
        auto *line = new QHBoxLayout;
        line->setSpacing(2);
        for (const SheetSwatchEntry &entry : row) {
            // Marked on the exact text, so "#2563EB" marks nothing although the bar shows it.
            auto *swatch = new SheetSwatch(entry, value == entry.color, block);
            // The text is captured by copy, so a later click does not depend on the list passed
            // in.
            connect(swatch, &SheetSwatch::clicked, this, [this, color = entry.color] { m_button.choose(color); });
            line->addWidget(swatch);
            m_swatches.append(swatch);
        }
        line->addStretch(1);
        lines->addLayout(line);
    }
    return block;
}

void SheetColorPopup::mousePressEvent(QMouseEvent *event)
{
    // A press on the colour button closes the pop-up and must not open it again at once.
    const QPoint global = event->globalPosition().toPoint();
    // Qt would otherwise replay the closing press to the button underneath, whose click would
    // toggle the pop-up open again. Presses elsewhere are still replayed.
    if (!rect().contains(event->position().toPoint()) && m_button.rect().contains(m_button.mapFromGlobal(global)))
        setAttribute(Qt::WA_NoMouseReplay);
    // The base handler closes the pop-up on a press outside it, so the attribute has to be set
    // before this call.
    QFrame::mousePressEvent(event);
}

void SheetColorPopup::paintWell()
{
    QPixmap chip(14, 14);
    chip.fill(m_button.custom());
    m_well->setIcon(QIcon(chip));
}

void SheetColorPopup::pickCustom()
{
    // The colour dialog is a window of its own, which a pop-up cannot stay open over: the
    // pop-up closes and comes back with the chosen colour, ready for "Use".
    QPointer<SheetColorButton> button(&m_button);
    // The dialog belongs to the button's window, not to the pop-up, which is deleted after
    // closing.
    auto *dialog = new QColorDialog(m_button.custom(), m_button.window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Custom"));
    // colorSelected comes when the dialog is accepted, so cancelling keeps the old custom colour
    // and leaves the pop-up closed. With the button as context, the connection ends if the button
    // is destroyed.
    connect(dialog, &QColorDialog::colorSelected, button, [button](const QColor &color) {
        // Stored before reopening, because the new pop-up paints its well from this colour as it
        // is built.
        button->setCustom(color);
        button->setOpen(true);
    });
    close();
    // open returns at once, unlike exec, so the choice arrives later through the connection above.
    dialog->open();
}
