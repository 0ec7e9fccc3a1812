/*
 * Builds the organization list as a throwaway widget tree: rebuild() drops the whole body and
 * makes a new one from the session store, at construction and again on organizationsChanged.
 * Clicks change nothing here; they only call the store or open a page. A row is a button painted
 * by hand whose labels let the mouse through, so its whole area is one target. Some colours are
 * fixed when a pixmap or palette is made, which is why palette changes lead back to the functions
 * that made them.
 */
#include "signin/OrganizationPicker.h"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "viewkit/ExternalLinks.h"
#include "viewkit/AppMark.h"
#include "viewkit/Buttons.h"
#include "session/SessionStore.h"
#include "viewkit/Shade.h"
#include "signin/SignInForm.h"
#include "viewkit/Avatar.h"
#include "viewkit/Icons.h"
#include "viewkit/Theme.h"

OrganizationRow::OrganizationRow(const Organization &organization, ImageCache *cache, QWidget *parent)
    : QAbstractButton(parent), m_organization(organization)
{
    const bool usable = SessionStore::isUsable(organization);
    setObjectName(QStringLiteral("organization:") + organization.id);
    setText(organization.name);
    setAccessibleName(organization.name);
    setCursor(usable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *avatar = new Avatar(organization.name, std::nullopt, 30, std::nullopt, cache, this);
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *name = new QLabel(organization.name, this);
    name->setFont(Theme::font(Theme::TextStyle::body, QFont::Medium));
    name->setTextFormat(Qt::PlainText);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(name);
    if (!usable) {
        auto *waiting = new QLabel(tr("Waiting for its domain to be verified"), this);
        waiting->setObjectName(QStringLiteral("waiting"));
        waiting->setFont(Theme::font(Theme::TextStyle::caption));
        Shade::set(waiting, Shade::secondary);
        texts->addWidget(waiting);
        setToolTip(waiting->text());
    }
    m_chevron = new QLabel(this);
    m_chevron->setProperty("symbol", QStringLiteral("chevron.right"));
    auto *chevron = m_chevron;

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    layout->addWidget(avatar, 0, Qt::AlignVCenter);
    layout->addLayout(texts, 1);
    layout->addWidget(chevron, 0, Qt::AlignVCenter);
    // Has to run after the labels and the avatar are created, as findChildren() sees only what
    // exists by now; it is recursive, so widgets nested in the avatar are included. A child added
    // later would lack the attribute and could take hover or clicks from the button.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    paintChevron();

    if (!usable) {
        // The disabled colours are in place before the row is disabled, so its texts do not turn
        // to the style's grey. The effect then fades background, avatar and texts together to 55
        // %.
        keepTextColours();
        setEnabled(false);
        auto *dim = new QGraphicsOpacityEffect(this);
        dim->setOpacity(0.55);
        setGraphicsEffect(dim);
    }
}

// Copies the Active colour of each text role into the Disabled group of the row's own palette,
// which the child labels inherit.
void OrganizationRow::keepTextColours()
{
    // Dimmed by opacity alone: the texts keep their colours rather than the disabled ones.
    QPalette colors = palette();
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        colors.setColor(QPalette::Disabled, role, colors.color(QPalette::Active, role));
    // setPalette() delivers a palette change before it returns, which enters changeEvent() again.
    // The flag makes that nested call skip its work; without it the two functions would call each
    // other without end.
    m_repainting = true;
    setPalette(colors);
    m_repainting = false;
}

// The tint is fixed into the pixmap, so this must run again after each palette change. The size is
// in logical pixels: at a device pixel ratio of 2 the 14 by 14 icon is rendered at 28 by 28.
void OrganizationRow::paintChevron()
{
    m_chevron->setPixmap(Icons::icon(QStringLiteral("chevron.right"), Theme::tertiaryText(palette()))
                             .pixmap(QSize(14, 14), devicePixelRatioF()));
}

void OrganizationRow::changeEvent(QEvent *event)
{
    if (Shade::isPaletteChange(event) && !m_repainting) {
        // The palette is corrected first because the chevron reads its colour from palette(). A
        // new palette brings its own disabled colours, so an unusable row has to copy them again.
        if (!SessionStore::isUsable(m_organization))
            keepTextColours();
        Shade::refresh(this);
        paintChevron();
    }
    QAbstractButton::changeEvent(event);
}

QSize OrganizationRow::sizeHint() const
{
    // The vertical size policy is Fixed, so this height is the height the row gets; a row with the
    // second "waiting" line is taller than the others.
    return layout()->sizeHint();
}

void OrganizationRow::keyPressEvent(QKeyEvent *event)
{
    // animateClick() shows the pressed state briefly and then emits clicked, so the keyboard takes
    // the same path as the mouse. Other keys go to the base class, which moves the focus on arrow
    // keys.
    if (pressesButton(event) && isEnabled())
        animateClick();
    else
        QAbstractButton::keyPressEvent(event);
}

void OrganizationRow::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void OrganizationRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void OrganizationRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Theme::quaternaryFill(palette());
    // Scales the theme's own alpha instead of replacing it: a fill of 0.10 gives 0.05 at rest,
    // 0.10 under the pointer and 0.14 while pressed. Pressed is tested first and so wins over
    // hovered. A disabled row stays at the resting value even though m_hovered is still tracked.
    fill.setAlphaF(fill.alphaF() * (isDown() ? 1.4 : m_hovered && isEnabled() ? 1.0 : 0.5));
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(frame, 10, 10);
    if (hasFocus()) {
        // Taken from the Active group, so the ring does not change colour when the window is
        // inactive.
        QColor ring = palette().color(QPalette::Active, QPalette::Highlight);
        ring.setAlphaF(0.6);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        // The ring's centre line lies 1.5 pixels inside the widget and its pen is 2 wide, so it
        // covers 0.5 to 2.5 and is not clipped at the edge. The radius shrinks by the same 1 as
        // the frame to keep the curves parallel.
        painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 9, 9);
    }
}

OrganizationPicker::OrganizationPicker(SessionStore *session, ImageCache *cache, QWidget *parent)
    : QWidget(parent), m_session(session), m_cache(cache)
{
    setObjectName(QStringLiteral("organizationPicker"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    connect(session, &SessionStore::organizationsChanged, this, &OrganizationPicker::rebuild);
}

QList<OrganizationRow *> OrganizationPicker::rows() const
{
    // Searches the widget tree, so there is no second list to keep in step with rebuild(). Rows
    // come in the order they were created, which is the store's order.
    return findChildren<OrganizationRow *>();
}

void OrganizationPicker::changeEvent(QEvent *event)
{
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
    QWidget::changeEvent(event);
}

void OrganizationPicker::rebuild()
{
    // Deleted at once, not later, so rows() cannot return old and new rows together. The old body
    // leaves m_layout by itself and takes its buttons' connections with it. On the first call the
    // pointer is null and nothing happens.
    delete m_body;
    m_body = new QWidget(this);
    const QList<Organization> organizations = m_session->organizations();
    SessionStore *session = m_session;

    auto *title = new QLabel(organizations.isEmpty() ? tr("No organization yet") : tr("Choose an organization"), m_body);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(Theme::font(Theme::TextStyle::title2, QFont::DemiBold));
    title->setAlignment(Qt::AlignCenter);

    auto *layout = new QVBoxLayout(m_body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(new AppMark(48, m_body), 0, Qt::AlignHCenter);
    layout->addWidget(title);

    if (organizations.isEmpty()) {
        auto *explanation = new QLabel(
            tr("Create an organization or accept an invitation on the IVRA website, then come back here."), m_body);
        explanation->setObjectName(QStringLiteral("explanation"));
        explanation->setWordWrap(true);
        explanation->setAlignment(Qt::AlignCenter);
        Shade::set(explanation, Shade::secondary);
        auto *open = new QPushButton(tr("Open IVRA"), m_body);
        open->setObjectName(QStringLiteral("openWebsite"));
        open->setMinimumHeight(32);
        open->setMinimumWidth(140);
        open->setAutoDefault(false);
        connect(open, &QPushButton::clicked, this, [session] { ExternalLinks::open(session->url(QStringLiteral("/"))); });
        layout->addWidget(explanation);
        layout->addWidget(open, 0, Qt::AlignHCenter);
    } else {
        // Every organization adds a row; the card grows with the list.
        auto *list = new QVBoxLayout;
        list->setSpacing(6);
        for (const Organization &organization : organizations) {
            auto *row = new OrganizationRow(organization, m_cache, m_body);
            // Copied for the lambda: the loop variable refers into a local list that is gone by
            // the time of a click. Disabled rows do not emit clicked, so an unusable organization
            // is not selected this way.
            const QString id = organization.id;
            connect(row, &QAbstractButton::clicked, this, [session, id] { session->selectOrganization(id); });
            list->addWidget(row);
        }
        layout->addLayout(list);
    }

    auto *signOut = new LinkButton(tr("Sign out"), m_body);
    signOut->setObjectName(QStringLiteral("signOut"));
    // Busy while a sign-out runs: a second press does nothing.
    signOut->setEnabled(!session->signingOut());
    // The button itself is the context object, so the connection ends when rebuild() deletes it.
    // With the picker as context the lambda would outlive the button and use a dangling pointer.
    connect(session, &SessionStore::signingOutChanged, signOut,
            [signOut, session] { signOut->setEnabled(!session->signingOut()); });
    connect(signOut, &QPushButton::clicked, this, [session] { session->signOut(); });
    layout->addWidget(signOut, 0, Qt::AlignHCenter);
    m_layout->addWidget(m_body);
}
