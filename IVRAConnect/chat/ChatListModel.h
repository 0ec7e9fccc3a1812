// ChatListModel: the rows of the chat list: the conversations shown for the filter, the line when
// none matches, and the "Messages" section of the message search. ChatListDelegate paints them.
#pragma once

#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <optional>

#include "chat/ChatRowView.h"
#include "chat/MessageResultRow.h"
#include "service/ChatRecords.h"
#include "service/Presence.h"

class ImageCache;

class ChatListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum class Kind { noChatMatch, conversation, messagesHeader, searchError, noMessageMatch, searching, message };
    enum Role {
        KindRole = Qt::UserRole + 1,  // Kind as an int
        TagRole,                      // the conversation id, or "message:" and the message id
    };

    // Everything the rows show.
    struct Content {
        QList<Conversation> shown;
        QList<std::optional<PresenceState>> statuses;  // one for each of `shown`
        QString filter;                                // as typed
        bool messagesSection = false;
        std::optional<QList<Message>> results;
        std::optional<QString> searchError;
        QList<QString> resultNames;  // the conversation name of each result
    };

    explicit ChatListModel(ImageCache *images, QObject *parent = nullptr);

    // Replaces the rows. Rows that stay keep their indexes' identity, so the selection and the
    // scroll position survive a change of order or of data.
    void setContent(Content content);
    const Content &content() const { return m_content; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    Kind kind(int row) const;
    QString tag(int row) const;
    // The row of a tag, or -1.
    int row(const QString &tag) const;
    const Conversation *conversation(int row) const;
    std::optional<PresenceState> status(int row) const;
    const Message *message(int row) const;
    QString resultName(int row) const;
    // The text of a line row (no match, error, header).
    QString text(int row) const;

    // The photo of a conversation for Avatar::paint: absent without a photo path, a null image
    // until it has loaded (or when it cannot be), else the image. Asking starts its load; the
    // rows of that photo repaint when it arrives.
    std::optional<QImage> photo(const Conversation &conversation) const;

    static QString tagOf(const Message &message) { return QStringLiteral("message:") + message.id; }

private:
    struct Item {
        Kind kind;
        int index = -1;  // into shown or results
    };
    static QList<Item> itemsOf(const Content &content);
    QString tagOf(const Item &item, const Content &content) const;
    void photoArrived(const QString &url);

    QPointer<ImageCache> m_images;
    Content m_content;
    QList<Item> m_items;
    mutable QSet<QString> m_photosAsked;
};

class ChatListDelegate : public QAbstractItemDelegate {
    Q_OBJECT

public:
    // Rows are inset this much from the list's sides; their selection is a rounded rectangle.
    static constexpr qreal inset = 8;
    static constexpr qreal padding = 8;

    using QAbstractItemDelegate::QAbstractItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The rectangle a row's content is laid out in.
    static QRectF contentRect(const QRect &row);

private:
    // What a row is drawn with, worked out before anything is drawn.
    struct Look {
        QRectF content;
        // The window colour is what lies under the row, selection included.
        QPalette palette;
        // On the accent while the list has the keyboard.
        bool onAccent = false;
        std::optional<QRectF> selection;
        QColor selectionFill;
    };
    // Where a line row's text goes, and the error's symbol (empty for the other lines).
    struct LineGeometry {
        QRectF text;
        QRect symbol;
    };

    static Look look(const QStyleOptionViewItem &option);
    LineGeometry lineGeometry(ChatListModel::Kind kind, const QRectF &content) const;
    static void paintSelection(QPainter *painter, const Look &look);
    void paintConversation(QPainter *painter, const ChatListModel &model, int row, const Look &look) const;
    // The header, the search error and the no-match lines.
    void paintLine(QPainter *painter, ChatListModel::Kind kind, const QString &text, const Look &look) const;

    // The fonts follow the application font (text size changes).
    void refreshFonts() const;
    int textHeight(const QString &text, const QFont &font, int width) const;

    mutable QFont m_base;
    mutable bool m_fontsKnown = false;
    mutable ChatRowView::Fonts m_rowFonts;
    mutable MessageResultRow::Fonts m_hitFonts;
    mutable QFont m_lineFont;
    mutable QFont m_headerFont;
    mutable int m_rowHeight = 0;
};
