/*
 * Holds two pages in a stacked layout, the tiles and the opened app, and moves between them
 * through setOpen(), where tile clicks, the back button and automation notices all arrive. The
 * tiles are not updated in place: refreshTiles() deletes and rebuilds them whenever the search
 * text or the session's context changes. Each group's tiles sit in an AppGrid, which derives its
 * columns and its height from the width it is given. Notices are heard only while the view is
 * shown.
 */
#include "settings/AppsView.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>

#include "session/SessionStore.h"
#include "settings/AppScreens.h"
#include "settings/AppTile.h"
#include "settings/AutomationNotices.h"
#include "settings/IVRAApps.h"
#include "viewkit/Icons.h"
#include "viewkit/LeaveGuard.h"
#include "viewkit/Shade.h"
#include "viewkit/Hairline.h"
#include "viewkit/Theme.h"

namespace {

QHBoxLayout *headerRow(QWidget *header)
{
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(8);
    return row;
}

// On the dark page the field's own fill would match the page and its frame vanish; a lighter well
// keeps it visible, as the title bar's field is.
void fitFieldToPage(QLineEdit *field, const QPalette &page)
{
    // Starting from the page's palette each time drops an earlier dark override when the page
    // turns light.
    QPalette colours = page;
    if (Theme::isDark(page))
        colours.setColor(QPalette::Base, page.color(QPalette::Window));
    field->setPalette(colours);
}

QString noMatchText(const QString &query)
{
    const QString trimmed = IVRAApps::trimmedQuery(query);
    // With nothing typed, the search cannot be the reason for an empty page, so the text speaks of
    // access instead.
    if (trimmed.isEmpty())
        return QStringLiteral("None of these apps are open to you in this organization.");
    return QStringLiteral("No app matches “") + trimmed + QStringLiteral("”. Check the spelling.");
}

} // namespace

AppGrid::AppGrid(QWidget *parent) : QWidget(parent)
{
    // The height follows from the width, so layouts must ask heightForWidth() rather than settle
    // on one fixed height.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void AppGrid::addTile(QWidget *tile)
{
    tile->setParent(this);
    m_tiles << tile;
    // The grid's hints change with its tiles, so the enclosing layout is told before the tiles are
    // placed in the present width.
    updateGeometry();
    place();
}

int AppGrid::columns(int width)
{
    // n columns need n * 180 + (n - 1) * 8 pixels; lending the width one more gap makes that a
    // plain division. 556 gives 564 / 188 = 3 columns, 555 gives 2.
    return std::max(1, (width + gap) / (minimumColumn + gap));
}

int AppGrid::tileHeight() const
{
    int height = 0;
    for (const QWidget *tile : m_tiles)
        height = std::max(height, tile->sizeHint().height());
    return height;
}

int AppGrid::heightForWidth(int width) const
{
    if (m_tiles.isEmpty())
        return 0;
    const int count = columns(width);
    // Rounds up so that a partly filled row counts: 7 tiles in 3 columns take (7 + 2) / 3 = 3
    // rows, with 2 gaps between them.
    const int rows = (int(m_tiles.size()) + count - 1) / count;
    return rows * tileHeight() + (rows - 1) * gap;
}

QSize AppGrid::sizeHint() const
{
    // Worked out for a single column, the narrowest and so the tallest arrangement.
    return {minimumColumn, heightForWidth(minimumColumn)};
}

QSize AppGrid::minimumSizeHint() const
{
    return {minimumColumn, heightForWidth(minimumColumn)};
}

void AppGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void AppGrid::place()
{
    const int count = columns(width());
    // The division drops the remainder, which stays empty at the right edge: a width of 560 gives
    // 3 columns of 181 and 1 spare pixel.
    const int column = std::max(0, (width() - (count - 1) * gap) / count);
    const int height = tileHeight();
    for (int i = 0; i < m_tiles.size(); ++i) {
        const int row = i / count;
        const int at = i % count;
        m_tiles[i]->setGeometry(at * (column + gap), row * (height + gap), column, height);
        // A child added to a parent already on screen stays hidden until it is shown.
        m_tiles[i]->show();
    }
}

AppsView::AppsView(SessionStore *session, QWidget *parent) : QWidget(parent), m_session(session)
{
    m_pages = new QStackedLayout(this);
    m_pages->setContentsMargins(0, 0, 0, 0);
    m_list = buildList();
    m_pages->addWidget(m_list);
    m_appPage = buildAppPage();
    m_pages->addWidget(m_appPage);
    m_pages->setCurrentWidget(m_list);

    // Both pages must be built before this: buildList() makes m_search and also the m_groups
    // layout that refreshTiles() fills.
    connect(m_search, &QLineEdit::textChanged, this, &AppsView::refreshTiles);
    connect(m_session, &SessionStore::contextChanged, this, &AppsView::refreshTiles);
    refreshTiles();
}

QString AppsView::automationOpenApp()
{
    // A fixed name: the program's built-in identifier, whatever its information file says.
    return QStringLiteral("com.ivra.connect.automation.app");
}

QWidget *AppsView::buildList()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("appsList"));
    // A click on bare page can take the focus out of the search field, yet the page is no Tab
    // stop.
    page->setFocusPolicy(Qt::ClickFocus);
    page->setBackgroundRole(QPalette::Base);
    page->setAutoFillBackground(true);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(page);
    QHBoxLayout *row = headerRow(header);
    auto *title = new QLabel(QStringLiteral("Apps"), header);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(Theme::font(Theme::TextStyle::title3, QFont::DemiBold));
    row->addWidget(title);
    row->addStretch(1);
    m_search = new QLineEdit(header);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(QStringLiteral("Search apps"));
    m_search->setAccessibleName(QStringLiteral("Search apps"));
    m_search->setClearButtonEnabled(true);
    m_search->setFixedWidth(240);
    fitFieldToPage(m_search, palette());
    row->addWidget(m_search);
    column->addWidget(header);
    column->addWidget(new Hairline(Qt::Horizontal, page));

    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("appsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, which is what makes the grids recount their
    // columns when the window is resized.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setBackgroundRole(QPalette::Base);
    m_content = new QWidget(scroll);
    m_content->setObjectName(QStringLiteral("appsContent"));
    m_content->setBackgroundRole(QPalette::Base);
    m_groups = new QVBoxLayout(m_content);
    m_groups->setContentsMargins(16, 16, 16, 16);
    m_groups->setSpacing(18);
    scroll->setWidget(m_content);
    column->addWidget(scroll, 1);
    return page;
}

QWidget *AppsView::buildAppPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("appPage"));
    page->setFocusPolicy(Qt::ClickFocus);
    m_appColumn = new QVBoxLayout(page);
    m_appColumn->setContentsMargins(0, 0, 0, 0);
    m_appColumn->setSpacing(0);

    auto *header = new QWidget(page);
    QHBoxLayout *row = headerRow(header);
    auto *back = new QToolButton(header);
    back->setObjectName(QStringLiteral("back"));
    back->setAutoRaise(true);
    back->setText(QStringLiteral("Apps"));
    back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    back->setIconSize(QSize(14, 14));
    Icons::apply(back, QStringLiteral("chevron.left"));
    connect(back, &QToolButton::clicked, this, [this] { setOpen(std::nullopt); });
    row->addWidget(back);
    row->addStretch(1);
    m_appColumn->addWidget(header);
    m_appColumn->addWidget(new Hairline(Qt::Horizontal, page));
    return page;
}

QString AppsView::query() const
{
    return m_search->text();
}

void AppsView::setQuery(const QString &query)
{
    m_search->setText(query);
}

void AppsView::setOpen(const std::optional<QString> &key)
{
    // Asking for the key already open does nothing, except when the key has a screen but that
    // screen has since been destroyed, which empties the QPointer; then it is built again.
    if (key == m_open && (m_screen || !key || !AppScreens::has(*key)))
        return;
    // An app holding work that would be lost may keep the user.
    if (m_screen && !LeaveGuard::confirm(m_screen))
        return;
    // The move is settled only here: a refusal above leaves m_open and the old screen as they
    // were.
    m_open = key;
    // Deleting the widget also nulls the QPointer, so without a key m_screen is null below and the
    // tiles are shown. A key the table does not know ends the same way, though m_open keeps it.
    delete m_screen;
    if (key)
        m_screen = AppScreens::screen(*key, m_session, m_appPage);
    QWidget *shown = m_screen ? m_appPage : m_list;
    if (m_screen) {
        // The column already holds the header and the hairline, so the screen goes below them and
        // takes the remaining height.
        m_appColumn->addWidget(m_screen, 1);
        m_screen->show();
    }
    // The keyboard focus goes with the page rather than to its first button, whose focus frame
    // would greet a pointer user; the app's screen takes it when it wants it.
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    // hadFocus is read before the switch because hiding a page moves the focus off its widgets.
    // Focus held elsewhere in the window is left alone unless the switch brought it into the shown
    // page.
    m_pages->setCurrentWidget(shown);
    if (hadFocus || shown->isAncestorOf(QApplication::focusWidget())) {
        if (m_screen && m_screen->focusPolicy() != Qt::NoFocus)
            m_screen->setFocus(Qt::OtherFocusReason);
        else
            shown->setFocus(Qt::OtherFocusReason);
    }
}

void AppsView::refreshTiles()
{
    // takeAt() hands over the layout item but not its widget, so both are deleted. The closing
    // stretch has no widget, and deleting null does nothing.
    while (QLayoutItem *item = m_groups->takeAt(0)) {
        delete item->widget();
        delete item;
    }

    const std::optional<OrganizationContext> &context = m_session->context();
    // Without a current organization the permission list is empty, so just the apps that visible()
    // gives for no permissions remain.
    const QList<IVRAApp> apps = IVRAApps::visible(context ? context->permissions : QStringList());
    const QList<IVRAAppGroup> groups = IVRAApps::groups(apps, query());

    if (groups.isEmpty()) {
        auto *none = new QLabel(noMatchText(query()), m_content);
        none->setObjectName(QStringLiteral("noMatch"));
        none->setWordWrap(true);
        Shade::set(none, Shade::secondary);
        m_groups->addWidget(none);
        none->show();
    }
    for (const IVRAAppGroup &group : groups) {
        auto *block = new QWidget(m_content);
        block->setObjectName(QStringLiteral("group-") + group.title);
        auto *column = new QVBoxLayout(block);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        auto *title = new QLabel(group.title.toUpper(), block);
        title->setObjectName(QStringLiteral("groupTitle"));
        title->setFont(Theme::font(Theme::TextStyle::caption, QFont::DemiBold));
        Shade::set(title, Shade::secondary);
        column->addWidget(title);
        auto *grid = new AppGrid(block);
        for (const IVRAApp &app : group.apps) {
            // The same table that builds the screens decides readiness, so an app without a screen
            // gets a disabled tile that cannot be clicked.
            auto *tile = new AppTile(app, AppScreens::has(app.key), grid);
            // The key is copied into the lambda, since the group list it comes from ends with this
            // method while the tile lives on.
            connect(tile, &AppTile::clicked, this, [this, key = app.key] { setOpen(key); });
            grid->addTile(tile);
        }
        column->addWidget(grid);
        m_groups->addWidget(block);
        block->show();
    }
    // Takes up the spare height so the groups stay at the top; the next refresh removes it with
    // the rest.
    m_groups->addStretch(1);
    Shade::refresh(m_content);
}

void AppsView::noticePosted(const QString &name, const QVariant &object)
{
    if (name != automationOpenApp())
        return;
    // A text opens that app; a notice with any other object, or none, goes back to the tiles. Both
    // pass through setOpen(), so an app with unsaved work may still refuse.
    if (object.typeId() == QMetaType::QString)
        setOpen(object.toString());
    else
        setOpen(std::nullopt);
}

void AppsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The handle guards against a second connection if another show event comes without a hide
    // between, which would handle each notice twice.
    if (!m_listening)
        m_listening = connect(AutomationNotices::instance(), &AutomationNotices::posted, this,
                              &AppsView::noticePosted);
}

void AppsView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    disconnect(m_listening);
    // Emptied so that the next showEvent() connects again.
    m_listening = {};
}

void AppsView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (Shade::isPaletteChange(event)) {
        // The field carries a palette of its own, computed from the page's old colours, so it has
        // to be computed again.
        fitFieldToPage(m_search, palette());
        Shade::refresh(this);
    }
}
