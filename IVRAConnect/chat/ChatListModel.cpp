// ChatListModel and ChatListDelegate: the chat list's rows and their drawing.
#include "chat/ChatListModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoroTask>
#include <QDateTime>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "viewkit/Format.h"
#include "viewkit/Icons.h"
#include "viewkit/ImageCache.h"
#include "viewkit/Theme.h"
#include "viewkit/VisualEffect.h"

// Turns one Content value into a flat list of typed rows, and draws those rows for a list view.
// setContent works out the new rows, compares them with the old ones by tag and announces the
// smallest change that fits: new data, new order or a reset. The rows hold indexes into the stored
// Content, so the two are replaced together. The delegate reads the model through its row
// accessors. Its sizeHint and paint share the same fonts and margins, and painting a conversation
// is what starts the load of its photo.
ChatListModel::ChatListModel(ImageCache *images, QObject *parent) : QAbstractListModel(parent), m_images(images) { }

QList<ChatListModel::Item> ChatListModel::itemsOf(const Content &content)
{
    QList<Item> items;
    // The 4 is the most line rows that can join the others: the no-chat line, the header, the
    // error, and either the spinner or the no-message line.
    items.reserve(content.shown.size() + (content.results ? content.results->size() : 0) + 4);
    if (!content.filter.isEmpty() && content.shown.isEmpty())
        items.append({Kind::noChatMatch});
    for (int i = 0; i < content.shown.size(); ++i)
        items.append({Kind::conversation, i});
    // Without the section, any results or error in the content are left out of the rows.
    if (!content.messagesSection)
        return items;
    items.append({Kind::messagesHeader});
    if (content.searchError)
        items.append({Kind::searchError});
    // Absent results mean the search has not answered, while an empty list means it found nothing.
    // An error does not end the section: with an error and no results the rows are header, error,
    // spinner.
    if (!content.results) {
        items.append({Kind::searching});
        return items;
    }
    if (content.results->isEmpty())
        items.append({Kind::noMessageMatch});
    for (int i = 0; i < content.results->size(); ++i)
        items.append({Kind::message, i});
    return items;
}

// Names a row so that it can be recognised in another Content. itemsOf adds each line kind at most
// once, so the kind number is enough for those: the header is "#2". The content is a parameter
// because setContent names old and new rows side by side.
QString ChatListModel::tagOf(const Item &item, const Content &content) const
{
    switch (item.kind) {
    case Kind::conversation: return content.shown.at(item.index).id;
    case Kind::message: return tagOf(content.results->at(item.index));
    default: break;
    }
    // Rows without a tag of their own are told apart by their kind.
    return QStringLiteral("#") + QString::number(int(item.kind));
}

void ChatListModel::setContent(Content content)
{
    const QList<Item> items = itemsOf(content);
    // The old tags have to be read before m_content is replaced, since the old items index into
    // it.
    QStringList before, after;
    for (const Item &item : std::as_const(m_items))
        before << tagOf(item, m_content);
    for (const Item &item : items)
        after << tagOf(item, content);

    // Same rows in the same places: indexes stay valid and a repaint is enough. An empty list
    // emits nothing, as it has no first or last index to name.
    if (before == after) {
        m_content = std::move(content);
        m_items = items;
        if (!m_items.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_items.size()) - 1));
        return;
    }
    // Sorted copies tell a reordering from a change of rows. [a, b, c] to [c, a, b] sorts equal
    // and keeps the indexes, while [a, b] to [a, b, c] differs and resets the model, which drops
    // persistent indexes and with them the selection.
    QStringList sortedBefore = before, sortedAfter = after;
    std::sort(sortedBefore.begin(), sortedBefore.end());
    std::sort(sortedAfter.begin(), sortedAfter.end());
    if (sortedBefore != sortedAfter) {
        beginResetModel();
        m_content = std::move(content);
        m_items = items;
        endResetModel();
        return;
    }
    // The same rows in another order (a conversation with new activity moves up).
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QHash<QString, int> rows;
    for (int i = 0; i < after.size(); ++i)
        rows.insert(after.at(i), i);
    // Taken after layoutAboutToBeChanged, because views and selection models may create their
    // persistent indexes in answer to that signal.
    const QModelIndexList persistent = persistentIndexList();
    QModelIndexList moved;
    moved.reserve(persistent.size());
    // Old row to tag to new row: with [a, b, c] becoming [c, a, b], an index on row 2 moves to row
    // 0. index() still checks against the old m_items here, which works because both lists have
    // the same length.
    for (const QModelIndex &old : persistent)
        moved << index(rows.value(before.value(old.row()), old.row()));
    m_content = std::move(content);
    m_items = items;
    changePersistentIndexList(persistent, moved);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int ChatListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_items.size());
}

// The row must exist, here and in conversation, status, message, resultName and text; tag accepts
// any number and answers an out-of-range one with an empty string.
ChatListModel::Kind ChatListModel::kind(int row) const
{
    return m_items.at(row).kind;
}

QString ChatListModel::tag(int row) const
{
    return row >= 0 && row < m_items.size() ? tagOf(m_items.at(row), m_content) : QString();
}

int ChatListModel::row(const QString &tag) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        const Item &item = m_items.at(i);
        // Line rows are skipped, so a tag such as "#2" gives -1.
        if ((item.kind == Kind::conversation || item.kind == Kind::message) && tagOf(item, m_content) == tag)
            return i;
    }
    return -1;
}

// Null for a row of another kind. The pointer leads into m_content, so it must not be kept past
// the next setContent.
const Conversation *ChatListModel::conversation(int row) const
{
    const Item &item = m_items.at(row);
    return item.kind == Kind::conversation ? &m_content.shown.at(item.index) : nullptr;
}

std::optional<PresenceState> ChatListModel::status(int row) const
{
    const Item &item = m_items.at(row);
    // value() gives an absent status when the list is shorter than the conversations, where at()
    // would assert.
    return item.kind == Kind::conversation ? m_content.statuses.value(item.index) : std::nullopt;
}

const Message *ChatListModel::message(int row) const
{
    const Item &item = m_items.at(row);
    return item.kind == Kind::message ? &m_content.results->at(item.index) : nullptr;
}

QString ChatListModel::resultName(int row) const
{
    const Item &item = m_items.at(row);
    return item.kind == Kind::message ? m_content.resultNames.value(item.index) : QString();
}

QString ChatListModel::text(int row) const
{
    switch (kind(row)) {
    case Kind::noChatMatch:
        return QStringLiteral("No chats match \u201C%1\u201D.").arg(m_content.filter);
    case Kind::messagesHeader: return QStringLiteral("Messages");
    case Kind::searchError: return m_content.searchError.value_or(QString());
    case Kind::noMessageMatch:
        return QStringLiteral("No messages match \u201C%1\u201D.").arg(m_content.filter);
    case Kind::conversation: return conversation(row)->title();
    case Kind::message: return resultName(row);
    case Kind::searching: break;
    }
    return {};
}

QVariant ChatListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole: return text(row);
    case KindRole: return int(kind(row));
    case TagRole: return tag(row);
    case Qt::AccessibleTextRole:
        // Conversations and messages get a spoken description built from the whole record. The
        // other rows are read out as their plain text, which is empty for the spinner row.
        if (const Conversation *c = conversation(row))
            return ChatRowView::accessibility(*c, status(row));
        if (const Message *m = message(row))
            return MessageResultRow::accessibility(*m, resultName(row));
        return text(row);
    default: return {};
    }
}

Qt::ItemFlags ChatListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Kind k = kind(index.row());
    if (k == Kind::conversation || k == Kind::message)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // The lines between the rows are passed over by the keyboard.
    return Qt::ItemNeverHasChildren;
}

std::optional<QImage> ChatListModel::photo(const Conversation &conversation) const
{
    if (!conversation.avatarUrl || conversation.avatarUrl->isEmpty())
        return std::nullopt;
    const QString &url = *conversation.avatarUrl;
    // The cache is held by a QPointer and may be gone before the model; the conversation then
    // keeps its placeholder.
    if (!m_images)
        return QImage();
    const QImage cached = m_images->cached(url);
    // A null image for a photo already asked for is returned as it is, so repeated repaints during
    // a load do not start another.
    if (!cached.isNull() || m_photosAsked.contains(url))
        return cached;
    // Asked once: a photo that cannot be loaded keeps its placeholder.
    m_photosAsked.insert(url);
    // Painting reaches the model as const, but the arrival has to emit dataChanged. The model is
    // also the connection's context, so nothing is called once it is destroyed. The url is
    // captured by value because the conversation it came from may be replaced during the load.
    auto *self = const_cast<ChatListModel *>(this);
    QCoro::connect(m_images->image(url), self, [self, url](const QImage &image) {
        if (!image.isNull())
            self->photoArrived(url);
    });
    return QImage();
}

void ChatListModel::photoArrived(const QString &url)
{
    // Rows are looked up on arrival, since they may have moved or gone since the request, and
    // several conversations can share one photo.
    for (int i = 0; i < m_items.size(); ++i)
        if (const Conversation *c = conversation(i); c && c->avatarUrl == url)
            Q_EMIT dataChanged(index(i), index(i));
}

QRectF ChatListDelegate::contentRect(const QRect &row)
{
    // 8 of inset and 8 of padding on each side: a row 300 wide leaves 268 for its content. The
    // height is untouched.
    return QRectF(row).adjusted(inset + padding, 0, -(inset + padding), 0);
}

void ChatListDelegate::refreshFonts() const
{
    const QFont base = QApplication::font();
    // Runs at the start of each sizeHint and paint, so it returns early while the application font
    // is the same. The flag covers the first call, when m_base could happen to equal that font.
    if (m_fontsKnown && base == m_base)
        return;
    m_base = base;
    m_fontsKnown = true;
    m_rowFonts = ChatRowView::fonts();
    m_hitFonts = MessageResultRow::fonts();
    m_lineFont = Theme::font(Theme::TextStyle::callout);
    m_headerFont = Theme::font(Theme::TextStyle::subheadline, QFont::DemiBold);
    m_rowHeight = int(ChatRowView::height(m_rowFonts));
}

int ChatListDelegate::textHeight(const QString &text, const QFont &font, int width) const
{
    // The width is kept at 1 or more, since a very narrow list minus the error symbol could go
    // below zero. The huge height leaves room for as many wrapped lines as the text needs.
    return QFontMetrics(font).boundingRect(QRect(0, 0, std::max(1, width), 100000), Qt::TextWordWrap, text).height();
}

QSize ChatListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    refreshFonts();
    const auto *model = qobject_cast<const ChatListModel *>(index.model());
    if (!model)
        return {};
    // The list gives no width here; rows are as wide as its viewport.
    const auto *view = qobject_cast<const QAbstractItemView *>(parent());
    const int width = view ? view->viewport()->width() : option.rect.width();
    const int textWidth = int(contentRect(QRect(0, 0, width, 1)).width());
    const int row = index.row();
    switch (model->kind(row)) {
    case ChatListModel::Kind::conversation: return {width, m_rowHeight};
    case ChatListModel::Kind::message: {
        const MessageResultRow::Geometry shape =
            MessageResultRow::geometry(*model->message(row), QRectF(0, 0, textWidth, 0), m_hitFonts);
        // The 8 is the 4 above and 4 below that paint takes off again. The heights of the line
        // rows likewise have to cover the margins in lineGeometry, or text is cut off.
        return {width, int(shape.height) + 8};
    }
    case ChatListModel::Kind::messagesHeader:
        return {width, QFontMetrics(m_headerFont).height() + 18};
    case ChatListModel::Kind::searching: return {width, 28};
    case ChatListModel::Kind::searchError: {
        // The symbol is a square one text line high with a gap of 6, as in lineGeometry. The text
        // must be measured at this reduced width, or it could wrap to more lines than the row has
        // room for.
        const int symbol = QFontMetrics(m_lineFont).height() + 6;
        return {width, textHeight(model->text(row), m_lineFont, textWidth - symbol) + 10};
    }
    case ChatListModel::Kind::noChatMatch:
    case ChatListModel::Kind::noMessageMatch:
        return {width, textHeight(model->text(row), m_lineFont, textWidth) + 12};
    }
    return {};
}

ChatListDelegate::Look ChatListDelegate::look(const QStyleOptionViewItem &option)
{
    Look look;
    look.content = contentRect(option.rect);
    look.palette = option.palette;
    // The lines between the rows are disabled items, so that the keyboard passes them over; they
    // still draw in the normal colours.
    look.palette.setCurrentColorGroup(QPalette::Active);
    const QColor sidebar = VisualEffect::fill(VisualEffect::Material::sidebar, look.palette);
    look.palette.setColor(QPalette::Window, sidebar);
    if (!(option.state & QStyle::State_Selected))
        return look;

    // The accent while the list has the keyboard, a quiet grey otherwise.
    look.onAccent = option.widget && option.widget->hasFocus();
    look.selection = QRectF(option.rect).adjusted(inset, 1, -inset, -1);
    const QColor fill = look.onAccent ? look.palette.color(QPalette::Active, QPalette::Highlight)
                                      : Theme::quaternaryFill(look.palette);
    look.selectionFill = fill;
    // The presence dot's disc takes the colour under it.
    const qreal alpha = fill.alphaF();
    // Blends the fill over the sidebar, one channel at a time. With an alpha of 0.25, 0.8 under
    // and 0.4 over give 0.6 + 0.1 = 0.7; an opaque fill gives its own colour.
    const auto mix = [alpha](float under, float over) { return under * (1 - alpha) + over * alpha; };
    look.palette.setColor(QPalette::Window,
                          QColor::fromRgbF(mix(sidebar.redF(), fill.redF()), mix(sidebar.greenF(), fill.greenF()),
                                           mix(sidebar.blueF(), fill.blueF())));
    return look;
}

ChatListDelegate::LineGeometry ChatListDelegate::lineGeometry(ChatListModel::Kind kind, const QRectF &content) const
{
    switch (kind) {
    case ChatListModel::Kind::messagesHeader: return {content.adjusted(0, 12, 0, -4), {}};
    case ChatListModel::Kind::searchError: {
        const int side = QFontMetrics(m_lineFont).height();
        const QRectF area = content.adjusted(0, 4, 0, -6);
        return {area.adjusted(side + 6, 0, 0, 0), QRect(area.topLeft().toPoint(), QSize(side, side))};
    }
    case ChatListModel::Kind::noChatMatch:
    case ChatListModel::Kind::noMessageMatch: return {content.adjusted(0, 6, 0, -6), {}};
    case ChatListModel::Kind::conversation:
    case ChatListModel::Kind::message:
    case ChatListModel::Kind::searching: break;
    }
    return {content, {}};
}

void ChatListDelegate::paintSelection(QPainter *painter, const Look &look)
{
    if (!look.selection)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(look.selectionFill);
    painter->drawRoundedRect(*look.selection, 6, 6);
    painter->restore();
}

void ChatListDelegate::paintConversation(QPainter *painter, const ChatListModel &model, int row, const Look &look) const
{
    // Dereferenced without a check: paint calls this for conversation rows, where the pointer is
    // set.
    const Conversation &conversation = *model.conversation(row);
    ChatRowView::Row shown;
    shown.conversation = &conversation;
    shown.status = model.status(row);
    // Asking here means a photo is loaded once its row is first painted, not when the content is
    // set.
    shown.photo = model.photo(conversation);
    if (conversation.lastMessageAt)
        shown.date = Format::listDate(*conversation.lastMessageAt, QDateTime::currentDateTime());
    ChatRowView::paint(*painter, look.content, shown, m_rowFonts, look.palette, look.onAccent);
}

void ChatListDelegate::paintLine(QPainter *painter, ChatListModel::Kind kind, const QString &text,
                                 const Look &look) const
{
    const LineGeometry geometry = lineGeometry(kind, look.content);
    painter->save();
    if (kind == ChatListModel::Kind::messagesHeader) {
        painter->setFont(m_headerFont);
        painter->setPen(Theme::secondaryText(look.palette));
        // Aligned to the bottom, so the header sits closer to the results below it than to the
        // rows above.
        painter->drawText(geometry.text, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, text);
    } else if (kind == ChatListModel::Kind::searchError) {
        const QColor red = Theme::color(Theme::SystemColor::red, look.palette);
        Icons::icon(QStringLiteral("exclamationmark.triangle.fill"), red).paint(painter, geometry.symbol);
        painter->setFont(m_lineFont);
        painter->setPen(red);
        painter->drawText(geometry.text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    } else {
        painter->setFont(m_lineFont);
        painter->setPen(Theme::secondaryText(look.palette));
        painter->drawText(geometry.text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    }
    painter->restore();
}

void ChatListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    refreshFonts();
    const auto *model = qobject_cast<const ChatListModel *>(index.model());
    if (!model)
        return;
    const int row = index.row();
    const Look shape = look(option);
    // Drawn first, so that the row's text and pictures lie on top of it.
    paintSelection(painter, shape);

    switch (const ChatListModel::Kind kind = model->kind(row)) {
    case ChatListModel::Kind::conversation: paintConversation(painter, *model, row, shape); break;
    case ChatListModel::Kind::message:
        MessageResultRow::paint(*painter, shape.content.adjusted(0, 4, 0, -4), *model->message(row),
                                model->resultName(row), m_hitFonts, shape.palette, shape.onAccent);
        break;
    case ChatListModel::Kind::messagesHeader:
    case ChatListModel::Kind::searchError:
    case ChatListModel::Kind::noChatMatch:
    case ChatListModel::Kind::noMessageMatch: paintLine(painter, kind, model->text(row), shape); break;
    case ChatListModel::Kind::searching:
        // The list puts a spinner over this row.
        break;
    }
}
