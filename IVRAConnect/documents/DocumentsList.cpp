/*
 * Supplies the rows of a documents listing to a Qt list view and draws them, with clickable names
 * and buttons that are painted rather than real widgets. The model holds a flat list in which a
 * row is either a document or a folder, and hands out pointers into that list. The delegate
 * computes the rectangles of a row's parts in one static function, and painting, hit testing and
 * tooltips all go through it, so what is drawn and what reacts to the mouse stay in step. Mouse
 * events update the hovered and pressed part, which painting reads back; a press and release on
 * the same part ends in the pressed signal with a copy of the row.
 */
#include "documents/DocumentsList.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QToolTip>

#include "documents/DocumentsContent.h"
#include "viewkit/Format.h"
#include "viewkit/Icons.h"
#include "viewkit/Theme.h"

namespace {

constexpr int inset = 12;
constexpr int symbolSize = 18;
constexpr int spacing = 10;
// The owner and date columns have fixed widths, so they line up from row to row; the name takes
// whatever is left.
constexpr int ownerWidth = 140;
constexpr int dateWidth = 110;
constexpr int downloadSize = 24;
constexpr int buttonHeight = 24;
// Minimum row heights: sizeHint goes above them when the font needs more room.
constexpr int folderHeight = 36;
constexpr int fileHeight = 48;

// Takes the theme's caption style but the row font's family, so the notes match the name above
// them. Layout, painting and sizeHint must all measure with this font, or the notes would be cut
// off or misplaced.
QFont captionFont(const QFont &font)
{
    QFont caption = Theme::font(Theme::TextStyle::caption);
    caption.setFamily(font.family());
    return caption;
}

// The text's width plus 22 pixels for both sides together: a label 44 pixels wide gives a 66 pixel
// button.
int buttonWidth(const QFont &font, const QString &text)
{
    return QFontMetrics(font).horizontalAdvance(text) + 22;
}

// Null means the row is a folder. Callers rely on that and then call std::get<DocFolder>, which
// would throw if the variant held some third kind of row.
const DocFile *fileOf(const DocumentsListModel::Row &row)
{
    return std::get_if<DocFile>(&row);
}

// Shared by the date column and the accessible description, so both give the date in the same
// form.
QString dateText(const QDateTime &date)
{
    return Format::skeleton(date, "yMMMd");
}

} // namespace

DocumentsListModel::DocumentsListModel(QObject *parent) : QAbstractListModel(parent)
{
}

// Replaces the whole list as a model reset, so views drop their selection and current row, and
// pointers obtained from row() before the call must not be used afterwards.
void DocumentsListModel::setRows(QList<Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// Returns null for an invalid or out-of-range index. The pointer refers into m_rows and lasts only
// until the rows are replaced.
const DocumentsListModel::Row *DocumentsListModel::row(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return nullptr;
    return &m_rows[index.row()];
}

int DocumentsListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row, and rows have no children in this flat list.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DocumentsListModel::data(const QModelIndex &index, int role) const
{
    const Row *entry = row(index);
    if (!entry)
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        if (const DocFile *file = fileOf(*entry))
            return file->name;
        return std::get<DocFolder>(*entry).name;
    }
    // For a document this joins the notes, the owner and the date with commas, for example
    // "Version 3, Private, <owner>, <date>"; without notes it starts at the owner.
    if (role == Qt::AccessibleDescriptionRole) {
        if (const DocFile *file = fileOf(*entry))
            return (DocumentsContent::notes(*file) << file->owner.name << dateText(file->updatedAt)).join(QStringLiteral(", "));
        return QStringLiteral("Folder");
    }
    return {};
}

DocumentsDelegate::DocumentsDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
}

// Lays out a row from its right edge inwards, leaving the name the remaining width. Parts a row
// lacks keep their default empty rectangle, which contains no point and so cannot be hit.
// QRect::right() is the last pixel inside, hence the + 1 wherever an outer edge is needed.
DocumentsDelegate::Geometry DocumentsDelegate::geometry(const QRect &rect, const DocumentsListModel::Row &row,
                                                        const QFont &font)
{
    Geometry parts;
    const QRect inner = rect.adjusted(inset, 0, -inset, 0);
    const QFontMetrics metrics(font);
    const int middle = inner.center().y();
    parts.symbol = QRect(inner.left(), middle - symbolSize / 2, symbolSize, symbolSize);
    const DocFile *file = fileOf(row);
    if (!file) {
        const DocFolder &folder = std::get<DocFolder>(row);
        int right = inner.right() + 1;
        // Without the Delete button the name may run up to the inset on the right.
        if (folder.canManage) {
            const int width = buttonWidth(font, QStringLiteral("Delete"));
            parts.remove = QRect(right - width, middle - buttonHeight / 2, width, buttonHeight);
            right = parts.remove.left() - spacing;
        }
        const int left = parts.symbol.right() + 1 + 6;
        // The name's rectangle is as wide as its text, not the column, so clicks on the blank
        // space beside it miss. The 2 spare pixels keep a name that fits from being elided, and
        // max keeps the width from going negative in a narrow row.
        const int width = std::min(metrics.horizontalAdvance(folder.name) + 2, std::max(0, right - left));
        parts.name = QRect(left, middle - metrics.height() / 2, width, metrics.height());
        return parts;
    }
    // Sized for the wider of the two labels, so the columns to its left stay aligned whichever
    // label a row shows.
    const int manageWidth =
        std::max(buttonWidth(font, QStringLiteral("Manage")), buttonWidth(font, QStringLiteral("Versions")));
    parts.manage = QRect(inner.right() + 1 - manageWidth, middle - buttonHeight / 2, manageWidth, buttonHeight);
    parts.download = QRect(parts.manage.left() - spacing - downloadSize, middle - downloadSize / 2, downloadSize,
                           downloadSize);
    parts.date = QRect(parts.download.left() - spacing - dateWidth, inner.top(), dateWidth, inner.height());
    parts.owner = QRect(parts.date.left() - spacing - ownerWidth, inner.top(), ownerWidth, inner.height());
    const int left = parts.symbol.right() + 1 + spacing;
    // In a row 600 wide starting at 0, with an 80 pixel button: manage starts at 508, download at
    // 474, date at 354, owner at 204 and the name at 40, which leaves 204 - 10 - 40 = 154 for the
    // name.
    const int available = std::max(0, parts.owner.left() - spacing - left);
    const QFontMetrics small(captionFont(font));
    // Without notes the name alone is centred.
    const bool noted = !DocumentsContent::notes(*file).isEmpty();
    // Name and notes are centred as one block: with heights of 16 and 13 it is 16 + 2 + 13 = 31
    // pixels high.
    const int block = noted ? metrics.height() + 2 + small.height() : metrics.height();
    const int top = middle - block / 2;
    parts.name = QRect(left, top, std::min(metrics.horizontalAdvance(file->name) + 2, available), metrics.height());
    if (noted)
        parts.notes = QRect(left, top + metrics.height() + 2, available, small.height());
    return parts;
}

// Maps a point to the part under it by recomputing the layout, so the rectangle and font passed
// must be those the row is painted with.
DocumentsDelegate::Part DocumentsDelegate::partAt(const QRect &rect, const DocumentsListModel::Row &row,
                                                  const QFont &font, const QPoint &point)
{
    const Geometry parts = geometry(rect, row, font);
    if (!fileOf(row)) {
        if (parts.remove.contains(point))
            return Part::remove;
        // A folder's symbol and the gap after it open the folder too; a document's symbol is not a
        // target.
        if (parts.symbol.united(parts.name).contains(point))
            return Part::name;
        return Part::none;
    }
    if (parts.name.contains(point))
        return Part::name;
    if (parts.download.contains(point))
        return Part::download;
    if (parts.manage.contains(point))
        return Part::manage;
    return Part::none;
}

// Draws a push button through the view's own style, or the application's when there is no widget.
// An invalid ink keeps the palette's button text colour.
void DocumentsDelegate::paintButton(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                                    const QString &text, bool hovered, bool down, const QColor &ink) const
{
    QStyleOptionButton button;
    button.rect = rect;
    button.text = text;
    button.palette = option.palette;
    if (ink.isValid())
        button.palette.setColor(QPalette::ButtonText, ink);
    button.fontMetrics = option.fontMetrics;
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    if (hovered)
        button.state |= QStyle::State_MouseOver;
    if (down)
        button.state |= QStyle::State_Sunken;
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
}

// Draws one row from the layout and the hover and press state kept by editorEvent. An index from
// another model, or one out of range, draws nothing.
void DocumentsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const DocumentsListModel *>(index.model());
    const DocumentsListModel::Row *row = model ? model->row(index) : nullptr;
    if (!row)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QPalette &palette = option.palette;
    const bool selected = option.state & QStyle::State_Selected;
    const bool focused = option.state & QStyle::State_HasFocus;
    if (selected) {
        QColor fill = palette.color(QPalette::Highlight);
        // The selection is a stronger tint while the row or the view has focus and a fainter one
        // otherwise; being translucent, it leaves the text in its normal colours.
        fill.setAlphaF(focused || (option.widget && option.widget->hasFocus()) ? 0.18 : 0.10);
        painter->fillRect(option.rect, fill);
    }
    painter->setPen(Theme::separator(palette));
    painter->drawLine(option.rect.left() + inset, option.rect.bottom(), option.rect.right() - inset, option.rect.bottom());

    const QFont font = option.font;
    const Geometry parts = geometry(option.rect, *row, font);
    const bool hoverRow = m_hoverIndex == index;
    const bool downRow = m_downIndex == index;
    const QColor secondary = Theme::secondaryText(palette);
    const QColor text = palette.color(QPalette::Text);
    const QColor link = palette.color(QPalette::Link);

    if (const DocFile *file = fileOf(*row)) {
        Icons::icon(DocumentsContent::icon(*file), secondary).paint(painter, parts.symbol);
        QFont name = font;
        name.setUnderline(hoverRow && m_hoverPart == Part::name);
        painter->setFont(name);
        painter->setPen(downRow && m_downPart == Part::name ? link.darker(130) : link);
        const QFontMetrics metrics(font);
        // Eliding in the middle keeps the start of the name and its ending, where a file extension
        // would be.
        painter->drawText(parts.name, Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(file->name, Qt::ElideMiddle, parts.name.width()));
        const QFont caption = captionFont(font);
        painter->setFont(caption);
        painter->setPen(secondary);
        const QFontMetrics small(caption);
        painter->drawText(parts.notes, Qt::AlignLeft | Qt::AlignVCenter,
                          small.elidedText(DocumentsContent::notes(*file).join(QStringLiteral("      ")),
                                           Qt::ElideRight, parts.notes.width()));
        // Back from the caption font to the row font for the owner, the date and the button label;
        // the secondary colour stays in force for the two texts.
        painter->setFont(font);
        painter->drawText(parts.owner, Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(file->owner.name, Qt::ElideRight, parts.owner.width()));
        painter->drawText(parts.date, Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(dateText(file->updatedAt), Qt::ElideRight, parts.date.width()));
        const bool downloadHovered = hoverRow && m_hoverPart == Part::download;
        if (downloadHovered) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(Theme::quaternaryFill(palette));
            painter->drawRoundedRect(QRectF(parts.download), 6, 6);
        }
        // A 17 pixel square has a middle pixel with 8 on each side, so stepping back by 8 centres
        // it on the button's centre.
        const QRect glyph(parts.download.center() - QPoint(8, 8), QSize(17, 17));
        Icons::icon(QStringLiteral("arrow.down.circle"), downloadHovered ? link : secondary).paint(painter, glyph);
        // The button reports the same part under either label; canManage changes only the text
        // here.
        paintButton(painter, option, parts.manage,
                    file->canManage ? QStringLiteral("Manage") : QStringLiteral("Versions"),
                    hoverRow && m_hoverPart == Part::manage, downRow && m_downPart == Part::manage, {});
    } else {
        const DocFolder &folder = std::get<DocFolder>(*row);
        const bool hovered = hoverRow && m_hoverPart == Part::name;
        Icons::icon(QStringLiteral("folder.fill"), link).paint(painter, parts.symbol);
        QFont name = font;
        name.setUnderline(hovered);
        painter->setFont(name);
        painter->setPen(text);
        painter->drawText(parts.name, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(font).elidedText(folder.name, Qt::ElideMiddle, parts.name.width()));
        if (folder.canManage)
            paintButton(painter, option, parts.remove, QStringLiteral("Delete"),
                        hoverRow && m_hoverPart == Part::remove, downRow && m_downPart == Part::remove,
                        Theme::color(Theme::SystemColor::red, palette));
    }
    painter->restore();
}

// The height reserves the notes line even for a document without notes, so document rows are
// equally high. With a name height of 16 and a caption height of 13 the text needs 16 + 2 + 13 +
// 14 = 45, so 48 applies; with 20 and 16 it needs 52, which wins.
QSize DocumentsDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const DocumentsListModel *>(index.model());
    const DocumentsListModel::Row *row = model ? model->row(index) : nullptr;
    const bool file = row && fileOf(*row);
    const QFontMetrics metrics(option.font);
    const int text = file ? metrics.height() + 2 + QFontMetrics(captionFont(option.font)).height() + 14
                          : metrics.height() + 14;
    return {ownerWidth + dateWidth + 200, std::max(file ? fileHeight : folderHeight, text)};
}

// Turns the view's mouse events into hover, press and click on parts. Returning true tells the
// view that the event is used up; false lets it go on with its own handling, such as selection.
bool DocumentsDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    const auto *list = qobject_cast<const DocumentsListModel *>(model);
    const DocumentsListModel::Row *row = list ? list->row(index) : nullptr;
    if (!row)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const Part part = partAt(option.rect, *row, option.font, mouse->position().toPoint());
        // Signals only when the part or row changes, not on each mouse move.
        if (part != m_hoverPart || index != m_hoverIndex) {
            m_hoverIndex = index;
            m_hoverPart = part;
            Q_EMIT hoverChanged();
        }
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const Part part = partAt(option.rect, *row, option.font, mouse->position().toPoint());
        // Remembered until the release, which counts as a click only on the same part of the same
        // row; dragging off a button before letting go cancels it.
        m_downIndex = index;
        m_downPart = part;
        Q_EMIT hoverChanged();
        // A double click on a part is one more press of it, not the row's activation.
        return part != Part::none && event->type() == QEvent::MouseButtonDblClick;
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const Part part = partAt(option.rect, *row, option.font, mouse->position().toPoint());
        const bool same = part != Part::none && part == m_downPart && index == m_downIndex;
        // The press is cleared before the signal goes out, so the row is no longer marked as down
        // while a handler runs.
        m_downIndex = QPersistentModelIndex();
        m_downPart = Part::none;
        Q_EMIT hoverChanged();
        if (same) {
            // A copy: the handler may replace the rows.
            const DocumentsListModel::Row pressedRow = *row;
            Q_EMIT pressed(pressedRow, part);
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

// Shows a tooltip for the download button, which has no label, and for a document's name, which
// may be elided in the row. Everything else goes to the base class.
bool DocumentsDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    const auto *model = qobject_cast<const DocumentsListModel *>(index.model());
    const DocumentsListModel::Row *row = model ? model->row(index) : nullptr;
    if (row && event->type() == QEvent::ToolTip) {
        if (partAt(option.rect, *row, option.font, event->pos()) == Part::download) {
            QToolTip::showText(event->globalPos(), QStringLiteral("Download"), view);
            return true;
        }
        if (const DocFile *file = fileOf(*row); file && partAt(option.rect, *row, option.font, event->pos()) == Part::name) {
            QToolTip::showText(event->globalPos(), file->name, view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// Mouse moves reach editorEvent only over a row, so leaving the rows needs this call, or the last
// part would stay highlighted. It emits nothing when there is no hover to clear, and leaves a
// pending press alone.
void DocumentsDelegate::clearHover()
{
    if (m_hoverPart == Part::none && !m_hoverIndex.isValid())
        return;
    m_hoverIndex = QPersistentModelIndex();
    m_hoverPart = Part::none;
    Q_EMIT hoverChanged();
}
