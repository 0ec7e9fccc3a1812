// The pieces of a message row.
#include "chat/MessageRowPieces.h"

#include <QAbstractTextDocumentLayout>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTextEdit>
#include <algorithm>
#include <cmath>

#include "viewkit/Buttons.h"
#include "viewkit/Icons.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

// The editor's field: Return saves, Escape cancels, Shift+Return breaks the line; it grows
// with its text from one line to eight.
class EditBoxField final : public QTextEdit {
public:
    // Plain text only, so pasted formatting is dropped, and Tab moves on to the next widget
    // instead of entering a tab. The height follows documentSizeChanged, which also fires when
    // wrapping or the font changes the layout; the direct call sets the height of the still empty
    // field.
    explicit EditBoxField(QWidget *parent) : QTextEdit(parent)
    {
        setObjectName(QStringLiteral("editField"));
        setAcceptRichText(false);
        setTabChangesFocus(true);
        setPlaceholderText(QStringLiteral("Edit message"));
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] { fit(); });
        fit();
    }

    std::function<void()> onSubmit;
    std::function<void()> onCancel;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Keypad Enter counts too: its KeypadModifier is not among the tested modifiers. With
        // Shift, Alt or Ctrl held the key goes on to QTextEdit.
        const bool plainReturn = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            && !(event->modifiers() & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier));
        if (plainReturn && onSubmit) {
            onSubmit();
            return;
        }
        if (event->key() == Qt::Key_Escape && onCancel) {
            onCancel();
            return;
        }
        QTextEdit::keyPressEvent(event);
    }

private:
    // Fixes the height to the text plus document margins and frame. With a line spacing of 16, a
    // document margin of 4 and a frame of 1, the margins are 8 + 2 = 10: one line gives 26, while
    // twelve lines (192) are clamped to 8 * 16 = 128 and give 138, and the rest scrolls.
    void fit()
    {
        const int line = fontMetrics().lineSpacing();
        const int margins = int(2 * document()->documentMargin()) + 2 * frameWidth();
        // The document's size already includes its margins, so they come off here before the clamp
        // and are added once through `margins`.
        const int content = int(std::ceil(document()->size().height())) - int(2 * document()->documentMargin());
        const int height = std::clamp(content, line, 8 * line) + margins;
        // Also tests the minimum height: a field that merely happens to have the right height is
        // not yet fixed to it, and a layout could still stretch it.
        if (height != this->height() || minimumHeight() != height)
            setFixedHeight(height);
    }
};

// Plain text is set explicitly because QLabel otherwise guesses the format and would render text
// that looks like markup.
QLabel *pieceLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

ReplyQuote::ReplyQuote(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("replyQuote"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Keeps name and summary apart for painting in two weights, and the joined line as the button's
// text for measuring. "Ana" with a two-line summary "a", "b" gives the text "Ana: a b". An empty
// name switches to the fixed sentence here and to the single-weight branch in paintEvent.
void ReplyQuote::setContent(const QString &name, const QString &summary, const QFont &font)
{
    m_name = name;
    // The quote is one line high, so line breaks become spaces.
    m_summary = QString(summary).replace(QLatin1Char('\n'), QLatin1Char(' '));
    setFont(font);
    setText(name.isEmpty() ? QStringLiteral("Reply to an earlier message") : name + QStringLiteral(": ") + m_summary);
    // Only the cursor tells the two cases apart here; the button is not disabled, so a click is
    // still emitted without a name.
    setCursor(name.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // The size hint is computed from the text and font just set, so the layout has to ask for it
    // again.
    updateGeometry();
    update();
}

// A text 100 wide in a font 15 high asks for 3 + 6 + 100 + 4 = 113 by 17.
QSize ReplyQuote::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {barWidth + gap + metrics.horizontalAdvance(text()) + 4, metrics.height() + 2};
}

// Leaves out the text, so a layout may squeeze the quote down to bar and gap; paintEvent then
// elides what no longer fits.
QSize ReplyQuote::minimumSizeHint() const
{
    return {barWidth + gap, sizeHint().height()};
}

// Draws the bar, then the text from x = 9 (bar 3 + gap 6). With a name, the head is drawn in
// medium weight and the summary takes what is left of the line.
void ReplyQuote::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor bar = Theme::secondaryText(palette());
    bar.setAlphaF(0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(bar);
    painter.drawRoundedRect(QRectF(0, 1, 2.5, height() - 2), 1, 1);

    painter.setPen(Theme::secondaryText(palette()));
    QRect textRect = rect().adjusted(barWidth + gap, 0, 0, 0);
    if (m_name.isEmpty()) {
        painter.setFont(font());
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
        return;
    }
    QFont medium = font();
    medium.setWeight(QFont::Medium);
    const QString head = m_name + QStringLiteral(": ");
    const QFontMetrics headMetrics(medium);
    // The name has the first claim on the width: it is elided against the whole line, the summary
    // only against the remainder.
    const QString shownHead = headMetrics.elidedText(head, Qt::ElideRight, textRect.width());
    painter.setFont(medium);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, shownHead);
    // Moving the left edge also narrows the rectangle: with 200 available from x = 9 and a head 50
    // wide, the summary starts at 59 and is elided to 150.
    textRect.setLeft(textRect.left() + headMetrics.horizontalAdvance(shownHead));
    painter.setFont(font());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(m_summary, Qt::ElideRight, textRect.width()));
}

// Builds the field above the row of buttons and joins both ways of saving and cancelling, keys and
// clicks, to the same callbacks. The callbacks are looked up when they are needed, so the owner
// can set them after construction, and an unset one is skipped.
EditBox::EditBox(const QString &draft, const QFont &font, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("editor"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(6);

    auto *field = new EditBoxField(this);
    m_field = field;
    field->setFont(font);
    // Filled before textChanged is connected, so the starting text is not reported as a change of
    // the draft.
    field->setPlainText(draft);
    field->moveCursor(QTextCursor::End);
    column->addWidget(field);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto *saveButton = new QPushButton(QStringLiteral("Save"), this);
    saveButton->setObjectName(QStringLiteral("saveEdit"));
    saveButton->setDefault(true);
    QPalette accent = saveButton->palette();
    // The highlight colours go into this button's own palette, so Save stands out while Cancel
    // keeps the inherited colours.
    accent.setColor(QPalette::Button, palette().color(QPalette::Highlight));
    accent.setColor(QPalette::ButtonText, palette().color(QPalette::HighlightedText));
    saveButton->setPalette(accent);
    auto *cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelEdit"));
    auto *hint = pieceLabel(QStringLiteral("editHint"), this);
    hint->setText(QStringLiteral("Return saves, Esc cancels"));
    hint->setFont(Theme::font(Theme::TextStyle::caption));
    Shade::set(hint, Shade::secondary);
    for (QPushButton *button : {saveButton, cancelButton}) {
        button->setFont(Theme::font(Theme::TextStyle::callout));
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    buttons->addWidget(saveButton);
    buttons->addWidget(cancelButton);
    buttons->addWidget(hint);
    buttons->addStretch(1);
    column->addLayout(buttons);

    // Trims only to decide about the button; onDraft receives the text as written. Two spaces turn
    // Save off and still reach onDraft as two spaces.
    const auto changed = [this, saveButton] {
        const QString text = m_field->toPlainText();
        saveButton->setEnabled(!text.trimmed().isEmpty());
        if (onDraft)
            onDraft(text);
    };
    connect(field, &QTextEdit::textChanged, this, changed);
    // The signal has not fired for the starting text, so the button's first state is set by hand.
    saveButton->setEnabled(!draft.trimmed().isEmpty());
    field->onSubmit = [this] {
        if (onSave)
            onSave();
    };
    field->onCancel = [this] {
        if (onCancel)
            onCancel();
    };
    connect(saveButton, &QPushButton::clicked, this, [this] {
        if (onSave)
            onSave();
    });
    connect(cancelButton, &QPushButton::clicked, this, [this] {
        if (onCancel)
            onCancel();
    });
}

QString EditBox::draft() const
{
    return m_field->toPlainText();
}

CallButton::CallButton(QWidget *parent) : QPushButton(QStringLiteral("Join call"), parent)
{
    setObjectName(QStringLiteral("joinCall"));
    setCursor(Qt::PointingHandCursor);
    setProperty("symbol", QStringLiteral("video.fill"));
    setFont(Theme::font(Theme::TextStyle::caption, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Padding 8, a square symbol as high as the font's ascent, a gap of 4, the text, padding 8. Ascent
// 11, text 50 and font height 14 give 81 by 22. paintEvent uses the same distances, so a change
// here must be made there too.
QSize CallButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {8 + metrics.ascent() + 4 + metrics.horizontalAdvance(text()) + 8, metrics.height() + 8};
}

void CallButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor green = Theme::color(Theme::SystemColor::green, palette());
    if (isDown())
        green = green.darker(115);
    painter.setPen(Qt::NoPen);
    painter.setBrush(green);
    // Half a pixel in from each edge, which leaves room for part of the focus ring's stroke,
    // centred on this same outline.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(shape, 5, 5);
    // The ring is a second pass without a brush, so it does not paint over the green.
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(shape, 5, 5);
    }
    const QFontMetrics metrics(font());
    const int side = metrics.ascent();
    const QRect symbol(8, (height() - side) / 2, side, side);
    Icons::icon(QStringLiteral("video.fill"), Qt::white).paint(&painter, symbol);
    painter.setPen(Qt::white);
    painter.setFont(font());
    // QRect::right() is the last column inside: a symbol 11 wide from x = 8 ends at 18, and 18 + 5
    // = 23 equals the 8 + 11 + 4 of sizeHint. The text of a button at its hinted width therefore
    // fits exactly.
    painter.drawText(rect().adjusted(symbol.right() + 5, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// Both callbacks move into the click connections, which end with the notice. They must hold
// something callable, as calling an empty std::function throws.
FailedNotice::FailedNotice(std::function<void()> retry, std::function<void()> discard, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("failedNotice"));
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    const QFont caption = Theme::font(Theme::TextStyle::caption);
    auto *symbol = pieceLabel(QStringLiteral("failedSymbol"), this);
    symbol->setProperty("symbol", QStringLiteral("exclamationmark.circle.fill"));
    const int side = QFontMetrics(caption).ascent();
    // Rendered for the screen's pixel ratio, so a side of 11 becomes 22 device pixels at a ratio
    // of 2 and stays sharp.
    symbol->setPixmap(Icons::icon(QStringLiteral("exclamationmark.circle.fill"),
                                  Theme::color(Theme::SystemColor::red, palette()))
                          .pixmap(QSize(side, side), devicePixelRatioF()));
    auto *text = pieceLabel(QStringLiteral("failedText"), this);
    text->setText(QStringLiteral("Not sent."));
    text->setFont(caption);
    Shade::set(text, Shade::red);
    auto *retryButton = new LinkButton(QStringLiteral("Retry"), this);
    retryButton->setObjectName(QStringLiteral("retry"));
    auto *discardButton = new LinkButton(QStringLiteral("Delete"), this);
    discardButton->setObjectName(QStringLiteral("discard"));
    for (LinkButton *button : {retryButton, discardButton})
        button->setFont(caption);
    line->addWidget(symbol);
    line->addWidget(text);
    line->addWidget(retryButton);
    line->addWidget(discardButton);
    line->addStretch(1);
    connect(retryButton, &QPushButton::clicked, this, std::move(retry));
    connect(discardButton, &QPushButton::clicked, this, std::move(discard));
}
