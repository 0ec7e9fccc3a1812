// MessagesView: the scrolling message list of one open conversation. It lays the messages out in
// rows (day separators, system notes, message rows), opens at the newest, follows new messages
// while the user is at the end and otherwise offers "New messages", pages back through older
// messages near the top while the reading position stays put, and jumps to an answered message
// and highlights it for a moment. Rows are widgets made only for what is in view (and a margin);
// the heights of the others are remembered once measured, or estimated until then, so a long
// history opens and scrolls without building it all; a change at the end of the list (an arrival,
// a sent message confirmed) lays out only the rows from the first changed message on.
#pragma once

#include <QAbstractScrollArea>
#include <QCoroTask>
#include <QEasingCurve>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "chat/ChatText.h"
#include "chat/ChatTimeline.h"
#include "chat/FileActions.h"
#include "chat/MessageRow.h"
#include "chat/Receipts.h"
#include "service/AccountRecords.h"
#include "service/ChatRecords.h"
#include "service/Timers.h"

class ChatNavigation;
class ChatStore;
class NewMessagesButton;
class QVariantAnimation;

class MessagesView : public QAbstractScrollArea {
    Q_OBJECT

public:
    // Closer than this to the top of the content pages back; closer than this to its end is
    // being at the end (points).
    static constexpr int nearTopDistance = 200;
    static constexpr int atBottomDistance = 80;
    // How long a jumped-to message stays highlighted.
    static constexpr std::chrono::milliseconds highlightTime {1600};
    // Below the last row: the end anchor (1 point) and the column's own 6 points.
    static constexpr int bottomSpace = 7;
    // Rows are made this far above and below the visible area.
    static constexpr int rowMargin = 300;

    explicit MessagesView(ChatNavigation *navigation, FileActions files = {}, QWidget *parent = nullptr);
    ~MessagesView() override;

    // The host hands the conversation and its messages, in the store's order, as they change.
    // With the store's description of what changed since the list it handed last, only that is
    // laid out again; without it the lists are compared.
    void setConversation(const Conversation &conversation);
    void setMessages(const QList<Message> &messages, const std::optional<MessagesChange> &change = std::nullopt);
    const std::optional<Conversation> &conversation() const { return m_conversation; }
    const QList<Message> &messages() const { return m_messages; }
    // The layout rows of the messages, in order.
    const QList<ChatRow> &rows() const { return m_rows; }
    // How many times the rows were built from scratch rather than from a changed tail.
    int fullBuilds() const { return m_fullBuilds; }
    // The pieces other parts plug into every message row (reactions, toolbar, menu, attachments).
    void setRowParts(MessageRowParts parts);

    // The list's state.
    bool atBottom() const { return m_atBottom; }
    bool newBelow() const { return m_newBelow; }
    bool loadingOlder() const { return m_loadingOlder; }
    bool didInitialScroll() const { return m_didInitialScroll; }
    const std::optional<QString> &highlighted() const { return m_highlighted; }

    // A report of the scroll position: near the top, at the end.
    void scrolled(bool nearTop, bool atBottom);
    // Fetches the page before the oldest loaded message, one page at a time.
    void loadOlder();
    // Scrolls the message's row to the middle and highlights it for a while.
    void jump(const QString &messageId);
    // Brings the message's row into view and opens its editor (Up in an empty composer).
    void edit(const QString &messageId);
    // Ctrl+Up: the first row to the top, and the page before it. Ctrl+Down: the end.
    void scrollToStart();
    void scrollToEnd();
    // The "New messages" button: down to the end.
    void showNewest();

    // The moderation right: an owner of the conversation, or in a channel the organization's
    // permission to manage channels.
    static bool canModerate(const Conversation &conversation, const QString &me,
                            const std::optional<OrganizationContext> &context);

    // Geometry. Row ids are "top", then each layout row's id, then "bottom"; rectangles are in
    // the viewport's coordinates, with estimated heights for rows never yet measured.
    QStringList rowIds() const;
    std::optional<QRect> rowGeometry(const QString &id) const;
    // The row's widget while it is made, else null.
    QWidget *rowWidget(const QString &id) const;
    // How many row widgets exist.
    int liveRowCount() const { return int(m_live.size()); }
    int contentHeight() const;
    int distanceFromTop() const;
    int distanceFromBottom() const;
    NewMessagesButton *newMessagesButton() const { return m_newMessages; }

Q_SIGNALS:
    // A row's Reply: the host makes the message its reply target.
    void replyRequested(const Message &message);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    enum class Kind { top, day, system, message, bottom };
    struct Entry {
        Kind kind = Kind::top;
        QString id;
        int row = -1;        // into m_rows
        size_t revision = 0;
        int height = 0;
        bool measured = false;
    };
    struct Live {
        QWidget *widget = nullptr;
        size_t revision = 0;
        bool dirty = false;  // asked for a new layout since it was measured
    };
    // Rows whose place on screen a change must not move, with their distance from the top edge.
    struct Anchor {
        QList<std::pair<QString, int>> rows;
        bool atEnd = false;
    };
    // The dynamic property that names a row widget's row.
    static constexpr const char *rowIdProperty = "rowId";

    struct HeightKey {
        QString id;
        int width = 0;
        size_t revision = 0;
        friend bool operator==(const HeightKey &, const HeightKey &) = default;
        friend size_t qHash(const HeightKey &key, size_t seed = 0) { return qHashMulti(seed, key.id, key.width, key.revision); }
    };

    // Line heights and the average character width that estimates use.
    struct Metrics {
        int bodyLine = 0;
        int nameLine = 0;
        int caption = 0;
        int callout = 0;
        int day = 0;
        qreal averageChar = 7;
    };

    void attach();
    void detach();
    void rebuild();
    void buildEntries();
    bool rebuildTail(const QList<Message> &before, qsizetype same);
    Entry entryFor(int row) const;
    void fitEntry(Entry &entry);
    void computeTops(int from = 0);
    void measureFonts();
    int estimate(const Entry &entry) const;
    size_t revisionOf(const Entry &entry) const;
    MessageRow::Inputs inputsFor(const ChatRow::Item &item) const;
    QWidget *makeWidget(const Entry &entry);
    void updateWidget(QWidget *widget, const Entry &entry);
    int measure(QWidget *widget) const;
    void layoutRows(bool keepEnd);
    void placeRows();
    Anchor captureAnchor() const;
    void restore(const Anchor &anchor, bool keepEnd);
    int indexAt(int y) const;
    void setValueQuietly(int value);
    void reportEdges();
    void setNewBelow(bool value);
    void placeOverlay();
    void paintViewport();
    void applyHighlight();
    void deferScrollToEnd(bool animated);
    void animateTo(std::function<int()> target, int milliseconds, QEasingCurve::Type easing);
    void stopAnimation();
    void scrollToEndNow();
    void lastChanged(const std::optional<Message> &lastBefore, const std::optional<Message> &confirmedBefore);
    bool hasOlder() const;
    QString me() const;
    double textScale() const;
    QCoro::Task<> pageBack(QPointer<ChatStore> chat, QString conversationId);

    QPointer<ChatNavigation> m_navigation;
    QPointer<ChatStore> m_chat;
    QList<QMetaObject::Connection> m_storeConnections;
    std::shared_ptr<Timers> m_timers;
    FileActions m_files;
    std::shared_ptr<const MessageRowParts> m_parts;

    std::optional<Conversation> m_conversation;
    QList<Message> m_messages;
    std::optional<Message> m_last;           // the list's last message
    std::optional<Message> m_lastConfirmed;  // its last message that is not pending

    // Worked out at each build of the list.
    QList<ChatRow> m_rows;
    QHash<QString, qsizetype> m_byId;  // id -> the first message with it
    QSet<QString> m_replyTargets;      // ids that some message answers (or once did)
    bool m_repeatedIds = false;        // some row id stands twice: changes take the full path
    int m_fullBuilds = 0;
    QHash<QString, QString> m_names;
    Receipts m_receipts;
    bool m_canModerate = false;
    size_t m_shared = 0;  // what every message row's look depends on
    Metrics m_metrics;

    QList<Entry> m_entries;
    QList<int> m_tops;  // each entry's top, then the content's height
    QHash<QString, int> m_index;
    QHash<QString, Live> m_live;
    QHash<HeightKey, int> m_heights;
    int m_width = 0;

    bool m_atBottom = true;
    bool m_newBelow = false;
    bool m_loadingOlder = false;
    bool m_didInitialScroll = false;
    std::optional<QString> m_highlighted;
    quint64 m_highlightGeneration = 0;
    Timers::Id m_highlightTimer = 0;

    bool m_quiet = false;       // the scroll value is being set by the list itself
    bool m_laying = false;
    bool m_relayoutPosted = false;
    QVariantAnimation *m_animation = nullptr;
    std::function<int()> m_animationTarget;
    int m_animationStart = 0;
    NewMessagesButton *m_newMessages;
};
