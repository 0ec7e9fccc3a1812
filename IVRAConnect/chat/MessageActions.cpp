/*
 * Turns the state of a message row into one ordered list of actions and offers it as toolbar
 * buttons, menu entries and named accessibility actions, with reaction chips drawn from the
 * message itself. One function decides what is offered and another carries a choice out, so the
 * different surfaces share the same behaviour. The row holds the picking state: the toolbar opens
 * or closes its emoji picker when that state changes, and the end of the picker resets it.
 * Callbacks hold the row through a guarded pointer, because a click may arrive after the row is
 * gone.
 */
#include "chat/MessageActions.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include "chat/ChatStore.h"
#include "chat/EmojiGrid.h"
#include "chat/EmojiPicker.h"
#include "session/AppSettings.h"
#include "viewkit/Icons.h"
#include "viewkit/Theme.h"
#include "viewkit/VisualEffect.h"

namespace MessageActions {

const QStringList &quickReactions()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QStringList list {QStringLiteral("\U0001F44D"), QStringLiteral("\u2764\uFE0F"),
                                   QStringLiteral("\U0001F602")};
    return list;
}

QList<Action> available(const MessageRow &row)
{
    // An empty list here empties the toolbar, the menu and the accessibility actions at once,
    // since all three are built from this function.
    if (!row.actionable())
        return {};
    QList<Action> actions;
    // The order of the appends is the order on screen. fillMenu also relies on it: reactions first
    // put the React submenu at the top, and Delete last puts its separator at the bottom.
    for (const QString &emoji : quickReactions())
        actions.append({Action::Kind::react, emoji, QStringLiteral("React with ") + emoji, {}});
    actions.append({Action::Kind::pick, {}, QStringLiteral("Add reaction"), QStringLiteral("face.smiling")});
    actions.append({Action::Kind::reply, {}, QStringLiteral("Reply"), QStringLiteral("arrowshape.turn.up.left")});
    const MessageRow::Inputs &inputs = row.inputs();
    // A message that carries only attachments has no text to put on the clipboard.
    if (!inputs.message.body.isEmpty())
        actions.append({Action::Kind::copy, {}, QStringLiteral("Copy text"), QStringLiteral("doc.on.doc")});
    if (row.canEdit())
        actions.append({Action::Kind::edit, {}, QStringLiteral("Edit"), QStringLiteral("pencil")});
    if (inputs.mine || inputs.canModerate)
        actions.append({Action::Kind::remove, {}, QStringLiteral("Delete"), QStringLiteral("trash")});
    return actions;
}

void trigger(MessageRow &row, const Action &action)
{
    switch (action.kind) {
    case Action::Kind::react:
        // Without a chat store a reaction does nothing. With one, the result of the call is handed
        // to the row's run.
        if (ChatStore *chat = row.inputs().chat)
            row.run(chat->react(row.message(), action.emoji));
        break;
    case Action::Kind::pick:
        // This only switches picking on. The picker itself is opened by a toolbar listening to
        // pickingChanged; closing it again by a second click is handled in MessageToolbar.
        row.setPicking(true);
        break;
    case Action::Kind::reply:
        if (row.inputs().onReply)
            row.inputs().onReply();
        break;
    case Action::Kind::copy:
        QGuiApplication::clipboard()->clear();
        QGuiApplication::clipboard()->setText(row.message().body);
        break;
    case Action::Kind::edit:
        row.startEditing();
        break;
    case Action::Kind::remove:
        // Deletion goes through the row's confirmation, which is why the menu entry ends in an
        // ellipsis.
        row.confirmDelete();
        break;
    }
}

QString reactors(const Reaction &reaction, const QString &me, const QHash<QString, QString> &names)
{
    QStringList shown;
    // Keeps the order of the record. The ids of a known member, the user and an unknown member
    // give that member's name, then "You", then "Someone".
    for (const QString &id : reaction.userIds)
        shown << (id == me ? QStringLiteral("You") : names.value(id, QStringLiteral("Someone")));
    return shown.join(QStringLiteral(", "));
}

QString accessibleName(const Reaction &reaction, bool own)
{
    // The last part tells what a click would do, so a reaction the user already has reads as
    // "remove".
    return QStringLiteral("%1 %2, %3")
        .arg(reaction.emoji)
        .arg(reaction.count)
        .arg(own ? QStringLiteral("remove your reaction") : QStringLiteral("add your reaction"));
}

namespace {

QString meOf(const MessageRow &row)
{
    const ChatStore *chat = row.inputs().chat;
    // Empty when the row has no chat store. Callers have to treat that as no known user, as
    // makeChips does.
    return chat ? chat->me().id : QString();
}

// The chips in the record's order, 4 points apart, 2 points below what is above them.
QWidget *makeChips(MessageRow &row)
{
    // Created without a parent. The layout and the chips hang from this widget, so whoever takes
    // it over takes them along.
    auto *chips = new QWidget;
    chips->setObjectName(QStringLiteral("reactions"));
    auto *line = new QHBoxLayout(chips);
    line->setContentsMargins(0, 2, 0, 0);
    line->setSpacing(4);
    const QString me = meOf(row);
    for (const Reaction &reaction : row.message().reactions) {
        // The check for an empty id keeps an unknown user from being matched against the record.
        const bool own = !me.isEmpty() && reaction.userIds.contains(me);
        auto *chip = new ReactionChip(reaction, own, chips);
        chip->setToolTip(reactors(reaction, me, row.inputs().names));
        // The click comes long after this loop has ended, so the lambda keeps a guarded pointer to
        // the row and its own copy of the emoji rather than the loop's reference.
        const QPointer<MessageRow> target(&row);
        const QString emoji = reaction.emoji;
        QObject::connect(chip, &QAbstractButton::clicked, chips, [target, emoji] {
            if (target)
                trigger(*target, {Action::Kind::react, emoji, {}, {}});
        });
        line->addWidget(chip, 0, Qt::AlignVCenter);
    }
    // Takes up the spare width, so the chips stay together at the leading edge.
    line->addStretch(1);
    return chips;
}

void fillMenu(MessageRow &row, QMenu &menu)
{
    const QPointer<MessageRow> target(&row);
    // Made on the first reaction or picker entry and then reused, so a row that offers no actions
    // gets no empty submenu.
    QMenu *react = nullptr;
    for (const Action &action : available(row)) {
        const auto run = [target, action] {
            if (target)
                trigger(*target, action);
        };
        switch (action.kind) {
        case Action::Kind::react:
        case Action::Kind::pick:
            if (!react)
                react = menu.addMenu(QStringLiteral("React"));
            // The picker's entry sits inside the submenu and is shown as "More…"; its own label is
            // used by the toolbar and the accessibility actions.
            react->addAction(action.kind == Action::Kind::react ? action.emoji : QStringLiteral("More…"), run);
            break;
        case Action::Kind::remove:
            // The separator sets the destructive entry apart from the rest.
            menu.addSeparator();
            menu.addAction(QStringLiteral("Delete…"), run)->setObjectName(QStringLiteral("delete"));
            break;
        default:
            menu.addAction(action.label, run);
            break;
        }
    }
}

QList<MessageRowParts::NamedAction> namedActions(MessageRow &row)
{
    QList<MessageRowParts::NamedAction> named;
    const QPointer<MessageRow> target(&row);
    // A flat list with no submenu: each quick reaction is an action of its own, told apart by the
    // emoji in its label.
    for (const Action &action : available(row))
        named.append({action.label, [target, action] {
                          if (target)
                              trigger(*target, action);
                      }});
    return named;
}

} // namespace

MessageRowParts parts(AppSettings *settings)
{
    // The toolbar factory may be called long after this function returns. The guarded pointer
    // turns null if the settings are destroyed first, and a toolbar made after that gets null.
    const QPointer<AppSettings> kept(settings);
    MessageRowParts parts;
    parts.reactions = makeChips;
    parts.toolbar = [kept](MessageRow &row) -> QWidget * { return new MessageToolbar(row, kept); };
    parts.menu = fillMenu;
    parts.actions = namedActions;
    return parts;
}

} // namespace MessageActions

// ---- ReactionChip -------------------------------------------------------------------------------

namespace {

QFont emojiFace(qreal points)
{
    // Starting from the grid's font gives chips and toolbar the same emoji face as the picker;
    // only the size differs.
    QFont font = EmojiGrid::emojiFont();
    font.setPointSizeF(points);
    return font;
}

QFont countFace()
{
    QFont font = QApplication::font();
    font.setPointSizeF(11.5);
    return font;
}

// sizeHint and paintEvent both add up these values. They have to use the same ones, or the count
// is cut off or sits off centre.
constexpr int chipHeight = 22;
constexpr int chipPadding = 7;
constexpr int chipSpacing = 3;

// The primary colour (the text colour) at an opacity.
QColor primary(const QPalette &palette, qreal opacity)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(opacity);
    return color;
}

QColor accent(const QPalette &palette, qreal opacity)
{
    QColor color = palette.color(QPalette::Highlight);
    color.setAlphaF(opacity);
    return color;
}

} // namespace

ReactionChip::ReactionChip(const Reaction &reaction, bool own, QWidget *parent)
    : QAbstractButton(parent),
      m_reaction(reaction),
      m_own(own)
{
    setObjectName(QStringLiteral("reaction"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(MessageActions::accessibleName(reaction, own));
    // Keeps the chip at its size hint, so the capsule hugs its text.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ReactionChip::sizeHint() const
{
    const int emoji = QFontMetrics(emojiFace(13)).horizontalAdvance(m_reaction.emoji);
    const int count = QFontMetrics(countFace()).horizontalAdvance(QString::number(m_reaction.count));
    // With an emoji 17 wide and a count 7 wide this gives 7 + 17 + 3 + 7 + 7 = 41, by 22 high.
    return {chipPadding + emoji + chipSpacing + count + chipPadding, chipHeight};
}

void ReactionChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-point inset keeps the 1-point outline inside the widget. A 22-point chip gets a
    // capsule 21 high, and a radius of 10.5 makes its ends half circles.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = capsule.height() / 2;
    const QPalette &colours = palette();
    painter.setPen(QPen(m_own ? accent(colours, 0.6) : primary(colours, 0.12), 1));
    painter.setBrush(m_own ? accent(colours, 0.15) : primary(colours, 0.05));
    painter.drawRoundedRect(capsule, radius, radius);
    if (hasFocus()) {
        // The ring's path lies 1.5 points inside the widget, so its 2-point pen covers 0.5 to 2.5
        // and is not clipped.
        painter.setPen(QPen(colours.color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(capsule.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }

    const QFont emojiFont = emojiFace(13);
    // Measured with the same font as in sizeHint, so the count starts where the hint reserved room
    // for it.
    const int emojiWidth = QFontMetrics(emojiFont).horizontalAdvance(m_reaction.emoji);
    painter.setFont(emojiFont);
    painter.setPen(colours.color(QPalette::WindowText));
    painter.drawText(QRect(chipPadding, 0, emojiWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, m_reaction.emoji);
    painter.setFont(countFace());
    // The rectangle is wider than needed and runs past the right edge. The text is left-aligned,
    // so only the start of the rectangle matters.
    painter.drawText(QRect(chipPadding + emojiWidth + chipSpacing, 0, width(), height()),
                     Qt::AlignVCenter | Qt::AlignLeft, QString::number(m_reaction.count));
}

// ---- ToolButton ---------------------------------------------------------------------------------

ToolButton::ToolButton(const QString &label, const QString &symbol, const QString &emoji, QWidget *parent)
    : QAbstractButton(parent),
      m_symbol(symbol),
      m_emoji(emoji)
{
    setToolTip(label);
    setAccessibleName(label);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Lights up under the pointer: hover events repaint it.
    setAttribute(Qt::WA_Hover);
    // Emoji buttons come with an empty symbol and need no icon.
    if (!symbol.isEmpty())
        Icons::apply(this, symbol);
}

QSize ToolButton::sizeHint() const
{
    return {26, 24};
}

void ToolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A press counts even when the pointer has moved off, and its fill is the stronger of the two.
    if (underMouse() || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(primary(palette(), isDown() ? 0.14 : 0.08));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    if (!m_emoji.isEmpty()) {
        painter.setFont(emojiFace(14));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter, m_emoji);
        // An emoji takes precedence, so a button that was given both never draws the symbol.
        return;
    }
    // The symbol at the size of 13-point text.
    const int side = 15;
    // In the 26 by 24 frame the integer division puts the box at (5, 4).
    const QRect box((width() - side) / 2, (height() - side) / 2, side, side);
    icon().paint(&painter, box, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
}



void ToolButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // The symbol's tint follows the palette.
    if (event->type() == QEvent::PaletteChange && !m_symbol.isEmpty())
        Icons::apply(this, m_symbol);
}

// ---- MessageToolbar -----------------------------------------------------------------------------

MessageToolbar::MessageToolbar(MessageRow &row, AppSettings *settings)
    : m_row(&row),
      m_settings(settings)
{
    setObjectName(QStringLiteral("messageToolbar"));
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(2, 2, 2, 2);
    line->setSpacing(1);
    // The buttons are a snapshot of what the row allows now. Nothing here asks again later, so a
    // change in the row's rights needs a new toolbar.
    for (const MessageActions::Action &action : MessageActions::available(row)) {
        auto *button = new ToolButton(action.label, action.symbol, action.emoji, this);
        line->addWidget(button);
        if (action.kind == MessageActions::Action::Kind::pick) {
            // Kept as the anchor for the picker. It stays null when the row offers no actions, and
            // followPicking then opens nothing.
            m_add = button;
            // The button flips picking; the picker follows it.
            connect(button, &QAbstractButton::clicked, this, [this] {
                if (m_row)
                    m_row->setPicking(!m_row->picking());
            });
            // Skips the general connection below. With both, the same click would switch picking
            // off and trigger() would switch it straight back on.
            continue;
        }
        connect(button, &QAbstractButton::clicked, this, [this, action] {
            if (m_row)
                MessageActions::trigger(*m_row, action);
        });
    }

    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 26));
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 1);
    setGraphicsEffect(shadow);

    connect(&row, &MessageRow::pickingChanged, this, &MessageToolbar::followPicking);
    // The row may have been picking before this toolbar existed, in which case no signal is
    // coming. This has to follow the loop, since the picker needs m_add.
    if (row.picking())
        followPicking(true);
}

MessageToolbar::~MessageToolbar()
{
    // Closing with the toolbar is no answer of the user's: the row is told nothing.
    if (m_picker) {
        // Cuts the `destroyed` handler before the delete; it would otherwise call
        // setPicking(false) on the row.
        m_picker->disconnect(this);
        delete m_picker;
    }
}

EmojiPicker *MessageToolbar::picker() const
{
    return m_picker;
}

ToolButton *MessageToolbar::button(const QString &label) const
{
    // ToolButton uses its label as the accessible name, which makes it a usable key. Gives null
    // when the row did not offer that action.
    for (ToolButton *button : findChildren<ToolButton *>())
        if (button->accessibleName() == label)
            return button;
    return nullptr;
}

void MessageToolbar::followPicking(bool picking)
{
    if (!picking) {
        // Closing also deletes the picker, and the `destroyed` handler below then clears m_picker.
        if (m_picker)
            m_picker->close();
        return;
    }
    // Allows one picker at a time, so a repeated signal does not open a second.
    if (m_picker || !m_add)
        return;
    auto *picker = new EmojiPicker(m_settings, this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    m_picker = picker;
    connect(picker, &EmojiPicker::picked, this, [this, picker](const QString &emoji) {
        // Deletion on close goes through the event loop, so the picker outlives this handler,
        // while its popup is gone before the reaction is carried out.
        picker->close();
        if (m_row)
            MessageActions::trigger(*m_row, {MessageActions::Action::Kind::react, emoji, {}, {}});
    });
    // However it closes, the row stops picking.
    connect(picker, &QObject::destroyed, this, [this] {
        // Cleared before the row is told: setPicking(false) can come back here as
        // followPicking(false), which then finds nothing to close.
        m_picker = nullptr;
        if (m_row)
            m_row->setPicking(false);
    });
    // Shown last, once both handlers are connected.
    picker->popUp(m_add);
}

void MessageToolbar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(Theme::separator(palette()), 1));
    painter.setBrush(VisualEffect::fill(VisualEffect::Material::contentBackground, palette()));
    painter.drawRoundedRect(panel, 8, 8);
}
