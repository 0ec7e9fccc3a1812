// NoteCard: one note of the note list, painted on a rounded card: its colour dot, title and pin,
// its preview and a caption line of badges. The list's model holds the notes and the open note's
// id; the delegate paints each card as it scrolls into view.
#pragma once

#include <QAbstractListModel>
#include <QDateTime>
#include <QStyledItemDelegate>
#include <optional>

#include "notebook/NoteRecords.h"

namespace NoteCard {

// The title shown: "Untitled" for an empty one.
QString title(const NoteSummary &note);
// The caption line: checklist progress, notebook, sharing, files, reminder (overdue against
// `now`), "Archived", the purge date and the tags, joined by " · "; empty when none applies.
QString badges(const NoteSummary &note, const QDateTime &now = QDateTime::currentDateTime());

// Between neighbouring cards.
inline constexpr int gap = 6;
// Inside the card, on every side.
inline constexpr int margin = 9;

} // namespace NoteCard

class NoteCardModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { SelectedRole = Qt::UserRole + 1, IdRole };

    explicit NoteCardModel(QObject *parent = nullptr);

    void setNotes(QList<NoteSummary> notes);
    const QList<NoteSummary> &notes() const { return m_notes; }
    // The open note's card is drawn selected.
    void setOpen(const std::optional<QString> &open);
    const NoteSummary *note(const QModelIndex &index) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<NoteSummary> m_notes;
    std::optional<QString> m_open;
};

class NoteCardDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit NoteCardDelegate(QObject *parent = nullptr);

    // The text lines a card shows, after wrapping to `width`: the preview's (at most 3) and the
    // badges' (at most 2, one empty line when there are none).
    struct Lines {
        QStringList preview;
        QStringList badges;
    };
    static Lines lines(const NoteSummary &note, const QFont &font, int width, const QDateTime &now);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
