// MemberRow: layout, hover, the context menu and the accessible actions of a member.
#include "chat/MemberRow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include "chat/ConversationBits.h"
#include "viewkit/Avatar.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

// The "Admin" mark: a caption on a capsule of the quaternary fill.
class AdminCapsule final : public QLabel {
public:
    // Builds one member's row in the constructor; after that only presence, hover and focus
    // change, so a new name or role needs a new row. Whether the viewer may act on the member is
    // settled by offersActions(), which decides if the row takes keyboard focus, gets buttons and
    // has menu entries. The hover buttons, the context menu and the accessible interface all end
    // in trigger(), which tests that condition again and calls the function given at construction.
    // The row itself carries out no role change or removal.
    explicit AdminCapsule(QWidget *parent) : QLabel(QStringLiteral("Admin"), parent)
    {
        setObjectName(QStringLiteral("adminMark"));
        setFont(Theme::font(Theme::TextStyle::caption, QFont::DemiBold));
        setAlignment(Qt::AlignCenter);
        setContentsMargins(6, 1, 6, 1);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::quaternaryFill(palette()));
        const QRectF shape = QRectF(rect());
        // A radius of half the height turns both ends into half circles: 9 for a capsule 18 high.
        painter.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
        // QLabel::paintEvent() opens its own painter on this widget, and only one may be active at
        // a time. Calling it last puts the text on top of the capsule.
        painter.end();
        QLabel::paintEvent(event);
    }
};

// The row is one element that offers the row's actions by their texts.
class MemberRowAccessible final : public QAccessibleWidget {
public:
    explicit MemberRowAccessible(MemberRow *row) : QAccessibleWidget(row, QAccessible::ListItem) { }

    // Joins into one name what the row shows in separate labels: an owner's own row reads as the
    // name followed by " (you), Admin".
    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name)
            return QAccessibleWidget::text(kind);
        const MemberRow *shown = row();
        QString name = shown->member().name;
        if (shown->isMe())
            name += QStringLiteral(" (you)");
        if (shown->isOwner())
            name += QStringLiteral(", Admin");
        return name;
    }
    // Takes the place of the base class's list, so a row that offers nothing reports no actions at
    // all.
    QStringList actionNames() const override
    {
        QStringList names;
        for (const auto &[label, action] : row()->actions())
            names.append(label);
        return names;
    }
    QString localizedActionName(const QString &name) const override { return name; }
    QString localizedActionDescription(const QString &name) const override { return name; }
    // Actions are found by the same texts actionNames() hands out. The two texts differ, so at
    // most one action runs, and an unknown name does nothing.
    void doAction(const QString &name) override
    {
        for (const auto &[label, action] : row()->actions())
            if (label == name)
                row()->trigger(action);
    }

private:
    MemberRow *row() const { return static_cast<MemberRow *>(widget()); }
};

QAccessibleInterface *memberRowAccessible(const QString &className, QObject *object)
{
    // The name must stay equal to the class's name in Qt's meta-object system, because the cast to
    // MemberRow relies on it. For other objects the null result lets Qt go on to other factories.
    if (className == QLatin1String("MemberRow") && object && object->isWidgetType())
        return new MemberRowAccessible(static_cast<MemberRow *>(object));
    return nullptr;
}

} // namespace

// m_isMe is worked out from m_member because `member` has been moved from by then. This depends on
// m_member being declared before m_isMe in the class, since members are initialized in declaration
// order.
MemberRow::MemberRow(ConversationMember member, const QString &me, bool admin, std::optional<PresenceState> status,
                     ImageCache *images, std::function<void(Action)> act, QWidget *parent)
    : QWidget(parent), m_member(std::move(member)), m_isMe(m_member.userId == me), m_admin(admin), m_act(std::move(act))
{
    // A static initializer runs once, so the factory is installed with the first row and not again
    // for later ones.
    static const bool installed = [] {
        QAccessible::installFactory(memberRowAccessible);
        return true;
    }();
    Q_UNUSED(installed);

    setObjectName(QStringLiteral("memberRow"));
    setProperty("userId", m_member.userId);
    // `height` is the class's constant of 30, which hides QWidget::height() here; slot->height()
    // below is the widget's own.
    setFixedHeight(height);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // A row without actions has nothing for the keyboard to reach and stays out of the tab order.
    if (offersActions())
        setFocusPolicy(Qt::TabFocus);

    // The avatar sits in a slot as wide as one with a presence dot, so the names line up.
    auto *slot = new QWidget(this);
    slot->setFixedSize(Avatar::geometry(24, true).widget);
    m_avatar = new Avatar(m_member.name, m_member.avatarUrl, 24, status, images, slot);
    m_avatar->move(0, (slot->height() - Avatar::geometry(24, false).widget.height()) / 2);
    auto *name = new QLabel(m_member.name, this);
    name->setObjectName(QStringLiteral("memberName"));
    // Names are data, so any markup in them is shown as typed.
    name->setTextFormat(Qt::PlainText);
    name->setFont(Theme::font(Theme::TextStyle::callout));
    // Never wider than the name; narrower (cut) when the row is short of room.
    name->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    name->setMinimumWidth(24);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(8);
    row->addWidget(slot, 0, Qt::AlignVCenter);
    auto *names = new QHBoxLayout;
    // The space before "(you)" is part of its text; the row's spacing of 8 would set it too far
    // from the name.
    names->setSpacing(0);
    names->addWidget(name, 0);
    if (m_isMe) {
        auto *you = new QLabel(QStringLiteral(" (you)"), this);
        you->setObjectName(QStringLiteral("you"));
        you->setFont(name->font());
        Shade::set(you, Shade::secondary);
        names->addWidget(you);
    }
    row->addLayout(names, 0);
    if (isOwner())
        row->addWidget(new AdminCapsule(this), 0, Qt::AlignVCenter);
    // Takes up the free width, so the buttons added after it sit at the right edge.
    row->addStretch(1);

    if (offersActions()) {
        const bool owner = isOwner();
        m_roleButton = ConversationBits::symbolButton(
            owner ? QStringLiteral("shield.slash") : QStringLiteral("checkmark.shield"),
            owner ? QStringLiteral("Remove %1 as admin").arg(m_member.name)
                  : QStringLiteral("Make %1 an admin").arg(m_member.name),
            this);
        m_roleButton->setObjectName(QStringLiteral("roleButton"));
        m_removeButton = ConversationBits::symbolButton(QStringLiteral("person.badge.minus"),
                                                        QStringLiteral("Remove %1").arg(m_member.name), this);
        m_removeButton->setObjectName(QStringLiteral("removeButton"));
        for (QToolButton *button : {m_roleButton, m_removeButton}) {
            button->setIconSize(QSize(14, 14));
            // Hidden explicitly, they stay hidden when the row is shown, and the layout gives them
            // no room until setHover() reveals them.
            button->hide();
            row->addWidget(button, 0, Qt::AlignVCenter);
        }
        connect(m_roleButton, &QToolButton::clicked, this, [this] { trigger(Action::toggleAdmin); });
        connect(m_removeButton, &QToolButton::clicked, this, [this] { trigger(Action::remove); });
    }
}

bool MemberRow::isOwner() const
{
    // An exact, case-sensitive match; any other role, an empty one included, counts as an ordinary
    // member.
    return m_member.role == QLatin1String("owner");
}

void MemberRow::setStatus(std::optional<PresenceState> status)
{
    m_avatar->setStatus(status);
}

QList<std::pair<QString, MemberRow::Action>> MemberRow::actions() const
{
    if (!offersActions())
        return {};
    // Both role texts carry the same action, so whoever receives toggleAdmin has to take the
    // direction from the member's current role.
    return {{isOwner() ? QStringLiteral("Remove as admin") : QStringLiteral("Make admin"), Action::toggleAdmin},
            {QStringLiteral("Remove from conversation"), Action::remove}};
}

void MemberRow::trigger(Action action)
{
    // Checked again because trigger() is public, and calling an empty std::function would throw.
    if (offersActions() && m_act)
        m_act(action);
}

void MemberRow::setHover(bool hover)
{
    if (m_hover == hover)
        return;
    m_hover = hover;
    // Both buttons are created together or not at all, so one test covers the two.
    if (m_roleButton) {
        m_roleButton->setVisible(hover);
        m_removeButton->setVisible(hover);
    }
    update();
}

void MemberRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    // Moving onto one of the row's buttons sends the row no leave event, so they stay visible
    // while the pointer is on them.
    setHover(true);
}

void MemberRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHover(false);
}

void MemberRow::paintEvent(QPaintEvent *)
{
    if (!m_hover && !hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::WindowText);
    // Focus wins over hover: a row with both is filled at 0.10, not at the sum. Rows without
    // actions get the hover tint as well.
    fill.setAlphaF(hasFocus() ? 0.10 : 0.05);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

void MemberRow::contextMenuEvent(QContextMenuEvent *event)
{
    const auto offered = actions();
    if (offered.isEmpty())
        return;
    QMenu menu(this);
    for (const auto &[label, action] : offered) {
        QAction *item = menu.addAction(label);
        const Action chosen = action;
        connect(item, &QAction::triggered, this, [this, chosen] { trigger(chosen); });
    }
    // Blocks until the menu closes, so the menu can live on the stack and the chosen action has
    // run before it goes.
    menu.exec(event->globalPos());
}

// A focused row is marked like a hovered one; its context menu key reaches the actions.
void MemberRow::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void MemberRow::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void MemberRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The row's fill and the capsule read the palette at every paint; the colour of "(you)" was
    // set once in the constructor, hence the refresh here.
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
}
