/*
 * Presents note summaries as cards in a list view. NoteCardModel holds the notes and which one is
 * open, and NoteCardDelegate measures and paints a card from the model's NoteSummary. Text is cut
 * into lines by one shared path, lines() over wrapped(), which both sizeHint() and paint() use so
 * that the reserved height fits what is drawn. A change to spacing or fonts in one of those two
 * has to be made in the other. The delegate draws nothing for an index that does not come straight
 * from a NoteCardModel.
 */
#include "notebook/NoteCard.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include "viewkit/Format.h"
#include "viewkit/Icons.h"
#include "viewkit/NoteColors.h"
#include "viewkit/Theme.h"

namespace {

constexpr int cardDotSize = 8;
constexpr int pinSize = 12;
constexpr int lineGap = 4;

// Size and weight come from the theme style, the family from the view's font.
QFont cardFont(Theme::TextStyle style, const QFont &base, QFont::Weight weight = QFont::Normal)
{
    QFont font = Theme::font(style, weight);
    font.setFamily(base.family());
    return font;
}

QFont titleFont(const QFont &base)
{
    QFont font = base;
    font.setWeight(QFont::DemiBold);
    return font;
}

// The text wrapped to `width`, at most `most` lines; the last one shown is elided when more follows.
QStringList wrapped(QString text, const QFont &font, int width, int most)
{
    QStringList shown;
    if (text.isEmpty() || width <= 0)
        return shown;
    // QTextLayout breaks lines at the Unicode line separator, not at a newline. One character
    // replaces one, so the positions still match.
    text.replace(u'\n', QChar::LineSeparator);
    const QFontMetrics metrics(font);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        QString part = text.mid(line.textStart(), line.textLength());
        // On the last allowed line with text left over, everything from that line's start is
        // joined into one string and elided, so the cut shows an ellipsis. With `most` at 3 and
        // five lines of text, the third is the elided one.
        if (shown.size() == most - 1 && line.textStart() + line.textLength() < text.size()) {
            QString rest = text.mid(line.textStart());
            rest.replace(QChar::LineSeparator, u' ');
            shown.append(metrics.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        part.remove(QChar::LineSeparator);
        shown.append(part.trimmed());
        // Reached when the text ends exactly on the last allowed line, which then needs no
        // ellipsis.
        if (shown.size() == most)
            break;
    }
    layout.endLayout();
    return shown;
}

} // namespace

namespace NoteCard {

QString title(const NoteSummary &note)
{
    return note.title.isEmpty() ? QStringLiteral("Untitled") : note.title;
}

// Joins the facts that apply in a fixed order. An owner's shared note in the notebook "Work" with
// 2 of 5 items ticked and one attachment gives "2 of 5 done · Work · Shared · 1 file".
QString badges(const NoteSummary &note, const QDateTime &now)
{
    QStringList parts;
    if (note.checklist)
        parts.append(QStringLiteral("%1 of %2 done").arg(note.checklist->done).arg(note.checklist->total));
    if (note.notebook)
        parts.append(note.notebook->name);
    if (note.access == u"owner") {
        if (note.shared)
            parts.append(QStringLiteral("Shared"));
    } else {
        // Any access other than "owner" or "edit" reads as view only.
        parts.append(QStringLiteral("From ") + note.owner.name + QStringLiteral(", ")
                     + (note.access == u"edit" ? QStringLiteral("can edit") : QStringLiteral("view only")));
    }
    if (note.attachmentCount >= 1)
        parts.append(QStringLiteral("%1 %2").arg(note.attachmentCount).arg(note.attachmentCount == 1 ? QStringLiteral("file")
                                                                                                      : QStringLiteral("files")));
    // `now` decides between the two wordings; a reminder due exactly now is not yet overdue.
    if (note.reminderAt)
        parts.append((*note.reminderAt < now ? QStringLiteral("Overdue: reminder") : QStringLiteral("Reminder"))
                     + u' ' + Format::skeleton(*note.reminderAt, "yMMMdjmm"));
    if (note.archived)
        parts.append(QStringLiteral("Archived"));
    if (note.purgeAt)
        parts.append(QStringLiteral("Deleted for good ") + Format::skeleton(*note.purgeAt, "yMMMd"));
    for (const QString &tag : note.tags)
        parts.append(u'#' + tag);
    return parts.join(QStringLiteral(" · "));
}

} // namespace NoteCard

NoteCardModel::NoteCardModel(QObject *parent) : QAbstractListModel(parent)
{
}

void NoteCardModel::setNotes(QList<NoteSummary> notes)
{
    // A reset invalidates the view's indexes, and pointers obtained from note() do not survive it
    // either.
    beginResetModel();
    m_notes = std::move(notes);
    endResetModel();
}

void NoteCardModel::setOpen(const std::optional<QString> &open)
{
    if (open == m_open)
        return;
    m_open = open;
    // Announced for all rows, which covers both the card that was open and the one that is now.
    // Without the check an empty list would yield invalid indexes.
    if (!m_notes.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_notes.size()) - 1), {SelectedRole});
}

// Returns null for an index of another model, such as a proxy, or for a row out of range. The
// pointer refers into m_notes, so use it before the notes change.
const NoteSummary *NoteCardModel::note(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this || index.row() < 0 || index.row() >= m_notes.size())
        return nullptr;
    return &m_notes[index.row()];
}

int NoteCardModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_notes.size());
}

QVariant NoteCardModel::data(const QModelIndex &index, int role) const
{
    const NoteSummary *entry = note(index);
    if (!entry)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return NoteCard::title(*entry);
    case Qt::AccessibleDescriptionRole: {
        QStringList parts;
        if (entry->color)
            parts.append(NoteColors::displayName(*entry->color));
        if (entry->pinned)
            parts.append(QStringLiteral("Pinned"));
        if (!entry->preview.isEmpty())
            parts.append(entry->preview);
        const QString badges = NoteCard::badges(*entry);
        if (!badges.isEmpty())
            parts.append(badges);
        return parts.join(QStringLiteral(", "));
    }
    case SelectedRole:
        // With no open note the optional is empty and equals no id, so no card is selected.
        return m_open == entry->id;
    case IdRole:
        return entry->id;
    default:
        return {};
    }
}

NoteCardDelegate::NoteCardDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
}

NoteCardDelegate::Lines NoteCardDelegate::lines(const NoteSummary &note, const QFont &font, int width, const QDateTime &now)
{
    Lines lines;
    lines.preview = wrapped(note.preview, cardFont(Theme::TextStyle::callout, font), width, 3);
    lines.badges = wrapped(NoteCard::badges(note, now), cardFont(Theme::TextStyle::caption, font), width, 2);
    // A blank line stands in for missing badges, so each card keeps the height of at least one
    // badge line.
    if (lines.badges.isEmpty())
        lines.badges.append(QString());
    return lines;
}

QSize NoteCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const NoteCardModel *>(index.model());
    const NoteSummary *note = model ? model->note(index) : nullptr;
    if (!note)
        return {};
    // As wide as the list's viewport, which loses the scroll bar's width while one shows.
    int width = option.rect.width();
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        width = view->viewport()->width();
    // A fallback for a view that has no width yet, since wrapping to zero would lose the text.
    if (width <= 0)
        width = 296;
    // The wrapping width leaves out both side margins, just as `inner` does in paint().
    const Lines shown = lines(*note, option.font, width - 2 * NoteCard::margin, QDateTime::currentDateTime());
    const int callout = QFontMetrics(cardFont(Theme::TextStyle::callout, option.font)).height();
    const int caption = QFontMetrics(cardFont(Theme::TextStyle::caption, option.font)).height();
    int height = 2 * NoteCard::margin + QFontMetrics(titleFont(option.font)).height();
    if (!shown.preview.isEmpty())
        height += lineGap + int(shown.preview.size()) * callout;
    height += lineGap + int(shown.badges.size()) * caption;
    // The gap belongs to the row's height, and paint() leaves it empty below the card.
    return {width, height + NoteCard::gap};
}

void NoteCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const NoteCardModel *>(index.model());
    const NoteSummary *note = model ? model->note(index) : nullptr;
    if (!note)
        return;
    // Paired with the restore() at the end. The early return above comes before it, so the
    // painter's state stays balanced.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QPalette &palette = option.palette;
    const QRectF card = QRectF(option.rect.adjusted(0, 0, 0, -NoteCard::gap));
    QColor fill = index.data(NoteCardModel::SelectedRole).toBool() ? palette.color(QPalette::Active, QPalette::Highlight)
                                                                     : palette.color(QPalette::Active, QPalette::Text);
    // A faint tint in either case: the highlight colour at 15% for the open note, the text colour
    // at 4% for the others.
    fill.setAlphaF(index.data(NoteCardModel::SelectedRole).toBool() ? 0.15 : 0.04);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(card, 8, 8);
    if (option.state & QStyle::State_HasFocus && option.widget && option.widget->hasFocus()) {
        QColor ring = palette.color(QPalette::Active, QPalette::Highlight);
        ring.setAlphaF(0.6);
        painter->setPen(QPen(ring, 2));
        painter->setBrush(Qt::NoBrush);
        // Moving in by 1 keeps the 2 wide stroke inside the card, and the radius shrinks from 8 to
        // 7 to follow the same corner.
        painter->drawRoundedRect(card.adjusted(1, 1, -1, -1), 7, 7);
    }

    const QRect inner = option.rect.adjusted(NoteCard::margin, NoteCard::margin, -NoteCard::margin,
                                             -NoteCard::margin - NoteCard::gap);
    const QFont heading = titleFont(option.font);
    const QFontMetrics headingMetrics(heading);
    int left = inner.left();
    // QRect::right() is the last pixel inside, so adding 1 gives the edge and right - left is a
    // true width.
    int right = inner.right() + 1;
    // Dot and pin are centred on the title line. With the top at 10 and a title height of 18 the
    // middle is 19, so the dot spans 15 to 23.
    const int firstMiddle = inner.top() + headingMetrics.height() / 2;
    if (note->color) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(NoteColors::color(*note->color, palette));
        painter->drawEllipse(QRectF(left, firstMiddle - cardDotSize / 2.0, cardDotSize, cardDotSize));
        // The dot moves the title's left edge and the pin below moves its right edge, so both must
        // be handled before the title is elided to what remains.
        left += cardDotSize + 6;
    }
    const QColor secondary = Theme::secondaryText(palette);
    if (note->pinned) {
        Icons::icon(QStringLiteral("pin.fill"), secondary)
            .paint(painter, QRect(right - pinSize, firstMiddle - pinSize / 2, pinSize, pinSize));
        right -= pinSize + 6;
    }
    painter->setFont(heading);
    painter->setPen(palette.color(QPalette::Active, QPalette::Text));
    // A very narrow card can leave less than nothing between dot and pin, hence the floor of 0.
    painter->drawText(QRect(left, inner.top(), std::max(0, right - left), headingMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      headingMetrics.elidedText(NoteCard::title(*note), Qt::ElideRight, std::max(0, right - left)));

    const Lines shown = lines(*note, option.font, inner.width(), QDateTime::currentDateTime());
    int top = inner.top() + headingMetrics.height();
    painter->setPen(secondary);
    // Captures `top` by reference and moves it on, so the badges land below the preview. Each call
    // adds one lineGap, as sizeHint() does for each block.
    auto paintLines = [&](const QStringList &texts, const QFont &font) {
        const QFontMetrics metrics(font);
        painter->setFont(font);
        top += lineGap;
        for (const QString &text : texts) {
            painter->drawText(QRect(inner.left(), top, inner.width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
            top += metrics.height();
        }
    };
    if (!shown.preview.isEmpty())
        paintLines(shown.preview, cardFont(Theme::TextStyle::callout, option.font));
    paintLines(shown.badges, cardFont(Theme::TextStyle::caption, option.font));
    painter->restore();
}
