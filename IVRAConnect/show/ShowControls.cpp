/*
 * Builds small input and display widgets that keep a value in step with an owner. The number field
 * and the picker report the user's choices through a callback, the text area through its edited
 * signal; values the owner sets are shown without being reported back. Badge, hint and text area
 * take their colours from the palette, and the badge works them out anew at each paint. The text
 * area paints its own frame and keeps a clear editor on top, so it must follow the editor's focus
 * and palette changes itself.
 */
#include "show/ShowControls.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QVBoxLayout>
#include <algorithm>

#include "show/ShowRules.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

// The capsule's padding around its text.
constexpr int badgeSide = 6;
constexpr int badgeTop = 2;
// Small text reads from this contrast on.
constexpr qreal readable = 4.5;

// `top` drawn with its alpha over the opaque `bottom`.
QColor over(const QColor &top, const QColor &bottom)
{
    // Each channel is weighted by the alpha: black at 0.07 over white gives 0.93 per channel. The
    // result is opaque, so a contrast can be measured against it.
    const qreal a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                            float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

QColor mix(const QColor &toward, const QColor &from, qreal amount)
{
    // An amount of 0 gives `from` and 1 gives `toward`; the alpha of both is dropped.
    return QColor::fromRgbF(float(from.redF() + (toward.redF() - from.redF()) * amount),
                            float(from.greenF() + (toward.greenF() - from.greenF()) * amount),
                            float(from.blueF() + (toward.blueF() - from.blueF()) * amount));
}

QLocale numberLocale()
{
    // Both format and parse use this locale, so what the field shows can be read back. Without the
    // option 12000 would be written with a separator in many locales.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

} // namespace

// ---- ShowBadge ----

ShowBadge::ShowBadge(const QString &text, bool accent, QWidget *parent) : QLabel(text, parent), m_accent(accent)
{
    setFont(Theme::font(Theme::TextStyle::caption, QFont::Medium));
    setContentsMargins(badgeSide, badgeTop, badgeSide, badgeTop);
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ShowBadge::setAccent(bool accent)
{
    if (m_accent == accent)
        return;
    m_accent = accent;
    // A repaint is enough: the size depends on the text and font, not on the accent.
    update();
}

ShowBadge::Colors ShowBadge::colors(const QPalette &palette, bool accent)
{
    const QColor window = palette.color(QPalette::Window);
    const QColor plain = palette.color(QPalette::WindowText);
    QColor fill = accent ? palette.color(QPalette::Active, QPalette::Highlight) : plain;
    fill.setAlphaF(accent ? 0.16f : 0.07f);
    // The fill is translucent, so the contrast has to be measured against what it looks like over
    // the window colour.
    const QColor ground = over(fill, window);
    const QColor start = accent ? palette.color(QPalette::Active, QPalette::Highlight) : Theme::secondaryText(palette);
    // Moves in tenths from the starting colour to the plain text and stops at the first readable
    // one, which keeps as much of the tint as these steps allow. Step 0 is the untouched starting
    // colour.
    for (int step = 0; step <= 10; ++step) {
        const QColor text = mix(plain, start, step / 10.0);
        if (Theme::contrast(text, ground) >= readable)
            return {fill, text};
    }
    // Reached when even the plain text misses the contrast; there is nothing further to move
    // toward, so it is used anyway.
    return {fill, plain};
}

QSize ShowBadge::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 2 * badgeSide, metrics.height() + 2 * badgeTop};
}

void ShowBadge::paintEvent(QPaintEvent *)
{
    const Colors colors = ShowBadge::colors(palette(), m_accent);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.fill);
    const QRectF capsule(rect());
    // A radius of half the height makes both ends full half circles.
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.setPen(colors.text);
    painter.setFont(font());
    painter.drawText(contentsRect(), Qt::AlignCenter, text());
}

// ---- ShowNumberField ----

ShowNumberField::ShowNumberField(const QString &label, qint64 value, Range range, Set set, QWidget *parent)
    : QWidget(parent), m_value(value), m_range(range), m_set(std::move(set))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_label = new QLabel(label, this);
    m_label->setTextFormat(Qt::PlainText);
    m_field = new QLineEdit(this);
    m_field->setFixedWidth(fieldWidth);
    m_field->setAccessibleName(label);
    m_label->setBuddy(m_field);
    row->addWidget(m_label);
    row->addWidget(m_field);
    row->addStretch(1);
    show(value);
    // Return, and the focus leaving after an edit.
    connect(m_field, &QLineEdit::editingFinished, this, &ShowNumberField::commit);
}

void ShowNumberField::setValue(qint64 value)
{
    if (m_value == value)
        return;
    m_value = value;
    show(value);
}

QString ShowNumberField::format(qint64 value)
{
    return numberLocale().toString(value);
}

std::optional<qint64> ShowNumberField::parse(const QString &text)
{
    bool ok = false;
    // The conversion also fails for an empty text and for a number too large for 64 bits, so both
    // count as no number.
    const qint64 value = numberLocale().toLongLong(text.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

qint64 ShowNumberField::clamp(qint64 value, Range range)
{
    // Needs low <= high; std::clamp is undefined for a reversed range.
    return std::clamp(value, range.low, range.high);
}

void ShowNumberField::commit()
{
    // Only typing commits: passing through a field changes nothing.
    if (!m_field->isModified())
        return;
    const std::optional<qint64> typed = parse(m_field->text());
    if (!typed) {
        show(m_value);
        return;
    }
    const qint64 accepted = clamp(*typed, m_range);
    // The callback may delete this field, for instance by rebuilding the panel around it, so the
    // pointer is checked before any member is used again. The accepted number is not stored here:
    // m_value changes only when the owner calls setValue. With the range 1 to 60 and 60 already
    // set, typing 90 hands over 60; setValue(60) then returns early, and only the final show
    // replaces the typed 90.
    const QPointer<ShowNumberField> self(this);
    if (m_set)
        m_set(accepted);
    // The owner has set its value by now (a fitted one, maybe); an unchanged value is shown again
    // in place of what was typed.
    if (self)
        show(m_value);
}

void ShowNumberField::show(qint64 value)
{
    m_field->setText(format(value));
    // Commit looks at this mark, so a number put here by code is not taken for typing when the
    // focus leaves.
    m_field->setModified(false);
}

// ---- ShowPicker and RolePicker ----

ShowPicker::ShowPicker(const QString &label, const Entries &entries, const QString &value, Set set, QWidget *parent)
    : QWidget(parent), m_set(std::move(set))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_label = new QLabel(label, this);
    m_label->setTextFormat(Qt::PlainText);
    m_menu = new QComboBox(this);
    m_menu->setAccessibleName(label);
    m_menu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const auto &[key, text] : entries)
        m_menu->addItem(text, key);
    m_label->setBuddy(m_menu);
    row->addWidget(m_label);
    row->addWidget(m_menu, 1);
    setValue(value);
    // The activated signal comes from the user's choice only, not from setCurrentIndex, so
    // setValue never ends up in the callback.
    connect(m_menu, &QComboBox::activated, this, [this](int index) {
        const QString key = m_menu->itemData(index).toString();
        // Choosing the entry already shown changes nothing.
        if (key == m_value)
            return;
        // Stored before the callback runs, so an owner that asks for the value inside it gets the
        // new key, and one that calls setValue there has the last word.
        m_value = key;
        if (m_set)
            m_set(key);
    });
}

void ShowPicker::setValue(const QString &value)
{
    m_value = value;
    // An unknown key is not found and gives index -1, which clears the selection. m_value still
    // holds that key, so picking any offered entry afterwards counts as a change.
    m_menu->setCurrentIndex(m_menu->findData(value));
}

QStringList ShowPicker::keys() const
{
    QStringList list;
    for (int i = 0; i < m_menu->count(); ++i)
        list.append(m_menu->itemData(i).toString());
    return list;
}

ShowPicker::Entries ShowPicker::entries(const QStringList &keys, const std::function<QString(const QString &)> &labelOf)
{
    Entries list;
    for (const QString &key : keys)
        list.append({key, labelOf(key)});
    return list;
}

RolePicker::RolePicker(const QString &label, const QString &value, bool none, Set set, QWidget *parent)
    : ShowPicker(label, entries(roleKeys(none), &ShowRules::roleLabel), value, std::move(set), parent)
{
}

QStringList RolePicker::roleKeys(bool none)
{
    QStringList keys = ShowRules::roles();
    if (none)
        keys.append(QStringLiteral("none"));
    return keys;
}

// ---- Hint ----

Hint::Hint(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFont(Theme::font(Theme::TextStyle::caption));
    // The vertical policy makes the hinted height a lower bound, so a layout should not squeeze
    // the text below it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // The panel holding it refreshes the shade when the palette changes.
    Shade::set(this, Shade::secondary);
}

// ---- ShowTextArea ----

ShowTextArea::ShowTextArea(const QString &name, int minHeight, QWidget *parent) : QWidget(parent)
{
    m_editor = new QPlainTextEdit(this);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setAccessibleName(name);
    // Tab moves on to the next control instead of typing a tab character, so the keyboard can
    // leave the editor.
    m_editor->setTabChangesFocus(true);
    // Neither the viewport nor the editor fills its background; otherwise they would cover the
    // rounded field painted beneath them.
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setAutoFillBackground(false);
    m_editor->document()->setDocumentMargin(4);
    m_editor->installEventFilter(this);
    setFocusProxy(m_editor);
    auto *box = new QVBoxLayout(this);
    // One pixel on each side stays free for the outline.
    box->setContentsMargins(1, 1, 1, 1);
    box->addWidget(m_editor);
    setMinimumHeight(minHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    recolor();
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        // setPlainText emits textChanged before it returns, so the flag set around it in setText
        // is enough to tell shown text from typed text.
        if (!m_showing)
            Q_EMIT edited(m_editor->toPlainText());
    });
}

QString ShowTextArea::text() const
{
    return m_editor->toPlainText();
}

void ShowTextArea::setText(const QString &text)
{
    // Replacing the text would also reset the cursor and the undo history, so an owner that hands
    // back what was just typed must not get that far.
    if (m_editor->toPlainText() == text)
        return;
    const int position = m_editor->textCursor().position();
    m_showing = true;
    m_editor->setPlainText(text);
    m_showing = false;
    QTextCursor cursor = m_editor->textCursor();
    // The character count includes the closing paragraph mark, so the last valid position is one
    // less: for "abc" the count is 4 and a cursor that stood at 10 lands at 3.
    cursor.setPosition(std::min(position, int(m_editor->document()->characterCount() - 1)));
    m_editor->setTextCursor(cursor);
}

void ShowTextArea::setPlaceholder(const QString &placeholder)
{
    m_editor->setPlaceholderText(placeholder);
}

QSize ShowTextArea::sizeHint() const
{
    return {QWidget::sizeHint().width(), minimumHeight()};
}

void ShowTextArea::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor edge = palette().color(QPalette::WindowText);
    edge.setAlphaF(0.15f);
    if (m_editor->hasFocus())
        edge = palette().color(QPalette::Active, QPalette::Highlight);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

bool ShowTextArea::eventFilter(QObject *watched, QEvent *event)
{
    // The focus goes to the editor, not to this widget, but the frame drawn here shows it, so it
    // has to be repainted on both events. The event itself is passed on.
    if (watched == m_editor && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void ShowTextArea::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (Shade::isPaletteChange(event))
        recolor();
}

void ShowTextArea::recolor()
{
    // The frame draws the field; the editor lies on it clear, its placeholder in the tertiary shade.
    QPalette colors = m_editor->palette();
    const QColor placeholder = Theme::tertiaryText(palette());
    // With both colours already in place the palette is not set again, which spares the editor a
    // needless change event.
    if (colors.color(QPalette::Base) == Qt::transparent && colors.color(QPalette::PlaceholderText) == placeholder)
        return;
    colors.setColor(QPalette::Base, Qt::transparent);
    colors.setColor(QPalette::PlaceholderText, placeholder);
    m_editor->setPalette(colors);
}

// ---- Helpers ----

QLabel *ShowControls::heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(Theme::TextStyle::subheadline, QFont::Medium));
    return label;
}

void ShowControls::alignLabels(const QList<QLabel *> &labels)
{
    // The widest label is found before any width is fixed. The size hint does not depend on the
    // fixed width, so this can be called again after a text changes.
    int widest = 0;
    for (const QLabel *label : labels)
        widest = std::max(widest, label->sizeHint().width());
    for (QLabel *label : labels)
        label->setFixedWidth(widest);
}
