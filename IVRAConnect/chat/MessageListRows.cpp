// The message list's top row, day separators, system notes, "New messages" button and scroll bar.
#include "chat/MessageListRows.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleOptionSlider>

#include "chat/ConversationBits.h"
#include "chat/MessageText.h"
#include "viewkit/Format.h"
#include "viewkit/Icons.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

// Builds and paints the widgets a message list shows between and over its messages. The top row is
// driven by setState, which swaps a load button, a spinner and a start note according to the State
// it is given; a click on the button goes back to the owner through the callback handed to the
// constructor. The separator and the floating button paint themselves, so their sizeHint and
// paintEvent share the same margins and must change together. The scroll bar remembers the look it
// last painted and puts range and value changes off to a queued comparison, which asks for a
// repaint when the look differs.
ListTopRow::ListTopRow(std::function<void()> loadOlder, QWidget *parent)
    : QWidget(parent), m_loadOlder(std::move(loadOlder))
{
    setObjectName(QStringLiteral("listTop"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_olderLine = new QWidget(this);
    auto *line = new QHBoxLayout(m_olderLine);
    line->setContentsMargins(10, 10, 10, 10);
    m_loadButton = new QPushButton(QStringLiteral("Load earlier messages"), m_olderLine);
    m_loadButton->setObjectName(QStringLiteral("loadEarlier"));
    m_loadButton->setFont(Theme::font(Theme::TextStyle::callout));
    m_loadButton->setCursor(Qt::PointingHandCursor);
    connect(m_loadButton, &QPushButton::clicked, this, [this] {
        if (m_loadOlder)
            m_loadOlder();
    });
    m_spinner = new ProgressSpinner(ProgressSpinner::Size::small, m_olderLine);
    m_spinner->setObjectName(QStringLiteral("loadingEarlier"));
    m_spinner->setAccessibleName(QStringLiteral("Loading"));
    line->addStretch(1);
    line->addWidget(m_loadButton);
    line->addWidget(m_spinner);
    line->addStretch(1);
    column->addWidget(m_olderLine);

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("startNote"));
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    m_note->setFont(Theme::font(Theme::TextStyle::callout));
    Shade::set(m_note, Shade::secondary);
    column->addWidget(m_note);
    // Applies the default state at once, so the visibility of button, spinner and note is settled
    // before the owner first calls setState. It must come after the three widgets exist.
    setState(m_state);
}

QString ListTopRow::startNote(const QString &title)
{
    return QStringLiteral("This is the start of your conversation with ") + title + QLatin1Char('.');
}

void ListTopRow::setState(const State &state)
{
    m_state = state;
    m_olderLine->setVisible(state.hasOlder);
    // Button and spinner take turns inside m_olderLine; when nothing is older the whole line is
    // hidden, whatever loading says.
    m_loadButton->setVisible(!state.loading);
    m_spinner->setVisible(state.loading);
    // The note stands at the top once nothing is older, and alone in an empty list.
    const bool note = state.empty || !state.hasOlder;
    m_note->setVisible(note);
    m_note->setText(startNote(state.title));
    if (state.empty)
        m_note->setContentsMargins(20, 20, 20, 20);
    else
        m_note->setContentsMargins(20, 14, 20, 14);
}

DaySeparator::DaySeparator(const QDateTime &date, QWidget *parent) : QWidget(parent), m_text(Format::day(date))
{
    setObjectName(QStringLiteral("daySeparator"));
    setFont(ConversationBits::font(11, QFont::Medium));
    setAccessibleName(m_text);
}

QSize DaySeparator::sizeHint() const
{
    // The width is 18 on each side plus a gap of 10 on each side of the text, the height 14 above
    // and 4 below. At exactly this width the lines have no length; they appear as the list makes
    // the row wider.
    return {36 + fontMetrics().horizontalAdvance(m_text) + 20, 14 + fontMetrics().height() + 4};
}

void DaySeparator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect band = rect().adjusted(18, 14, -18, -4);
    const int textWidth = fontMetrics().horizontalAdvance(m_text);
    // For a row 300 wide and a text of 60, the band starts at 18 and is 264 wide, so the text
    // starts at 120. The left line runs 92 from 18, the right one 92 from 190.
    const int textLeft = band.left() + (band.width() - textWidth) / 2;
    const int middle = band.center().y();
    const QColor line = Theme::separator(palette());
    // In a row too narrow for the text the length would turn negative; the max drops the line
    // instead.
    painter.fillRect(QRect(band.left(), middle, std::max(0, textLeft - 10 - band.left()), 1), line);
    const int after = textLeft + textWidth + 10;
    // QRect::right() is the last pixel inside the rectangle, so 1 is added to get the edge the
    // length is measured from.
    painter.fillRect(QRect(after, middle, std::max(0, band.right() + 1 - after), 1), line);
    painter.setPen(Theme::secondaryText(palette()));
    painter.drawText(QRect(textLeft, band.top(), textWidth, band.height()), Qt::AlignCenter, m_text);
}

SystemNoteRow::SystemNoteRow(const Message &message, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("systemNote"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 4, 16, 4);
    m_label = new QLabel(text(message), this);
    // Plain text, so that markup in a message's body is shown as it was written.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    m_label->setFont(Theme::font(Theme::TextStyle::caption));
    Shade::set(m_label, Shade::secondary);
    column->addWidget(m_label);
}

QString SystemNoteRow::text(const Message &message)
{
    return message.body + QStringLiteral(" · ") + MessageText::time(message);
}

QString SystemNoteRow::shownText() const
{
    return m_label->text();
}

NewMessagesButton::NewMessagesButton(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("newMessages"));
    setText(QStringLiteral("New messages"));
    // paintEvent names the symbol itself and does not read this property, so another icon has to
    // be set in both places.
    setProperty("symbol", QStringLiteral("arrow.down"));
    setCursor(Qt::PointingHandCursor);
    setFont(Theme::font(Theme::TextStyle::callout, QFont::Medium));
}

QSize NewMessagesButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The icon is a square as high as the font's ascent, so it grows with the text. paintEvent
    // works it out the same way.
    const int icon = metrics.ascent();
    // Room for the shadow below and around the capsule.
    return {12 + icon + 5 + metrics.horizontalAdvance(text()) + 12 + 12, 6 + metrics.height() + 6 + 10};
}

void NewMessagesButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The insets leave 12 across and 10 down, the last terms of sizeHint. The widest shadow ring
    // reaches 3 beyond the capsule and is moved 2 down, so it needs 5 below, 1 above and 3 at the
    // sides, which fits.
    const QRectF capsule = QRectF(rect()).adjusted(6, 3, -6, -7);
    const qreal radius = capsule.height() / 2;
    // A soft shadow, a few rings fading outwards, 2 points down.
    for (int ring = 6; ring >= 1; --ring) {
        QColor shadow(0, 0, 0);
        // The rings lie over one another: six at 0.02 add up to about 0.11 next to the capsule and
        // thin out to a single 0.02 at the rim.
        shadow.setAlphaF(0.12 / 6);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        const QRectF spread = capsule.translated(0, 2).adjusted(-ring * 0.5, -ring * 0.5, ring * 0.5, ring * 0.5);
        painter.drawRoundedRect(spread, radius + ring * 0.5, radius + ring * 0.5);
    }
    QColor fill = palette().color(QPalette::Window);
    if (isDown())
        fill = fill.darker(108);
    painter.setBrush(fill);
    painter.setPen(QPen(Theme::separator(palette()), 1));
    // The half-point inset keeps the 1-point outline within the capsule, as a pen draws half its
    // width on either side of the path.
    painter.drawRoundedRect(capsule.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

    const QFontMetrics metrics(font());
    const int icon = metrics.ascent();
    const QRectF iconRect(capsule.left() + 12, capsule.center().y() - icon / 2.0, icon, icon);
    Icons::icon(QStringLiteral("arrow.down")).paint(&painter, iconRect.toRect());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    painter.drawText(capsule.adjusted(12 + icon + 5, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
}

ListScrollBar::ListScrollBar(QWidget *parent) : QScrollBar(Qt::Vertical, parent) {}

ListScrollBar::Look ListScrollBar::look() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    // The handle's rectangle comes from the style in whole pixels, so a small change of a long
    // range can give an equal Look.
    return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
            value() <= minimum(), value() >= maximum(), minimum() < maximum()};
}

void ListScrollBar::sliderChange(SliderChange change)
{
    // Before the first paint there is no look to compare with, and other kinds of change are not
    // about range or value; both take Qt's normal way, which updates at once.
    if ((change != SliderRangeChange && change != SliderValueChange) || !m_painted) {
        QScrollBar::sliderChange(change);
        return;
    }
    // One refresh is enough for a burst of changes. When the range grows from 1000 to 1040 and the
    // value follows, two changes arrive, and between them the bar is briefly not at its end; the
    // queued call sees only the final pair.
    if (!m_refreshPosted) {
        m_refreshPosted = true;
        QMetaObject::invokeMethod(this, &ListScrollBar::refresh, Qt::QueuedConnection);
    }
}

void ListScrollBar::refresh()
{
    // Cleared first, so that a change from here on posts a new refresh.
    m_refreshPosted = false;
    if (!m_painted || *m_painted != look())
        update();
}

void ListScrollBar::paintEvent(QPaintEvent *event)
{
    // Recorded at each paint, whatever caused it, so refresh compares with what is really on the
    // screen.
    m_painted = look();
    QScrollBar::paintEvent(event);
}
