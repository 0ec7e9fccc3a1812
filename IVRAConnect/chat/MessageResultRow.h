// MessageResultRow: the row of one message found by a search: the conversation's name and the
// message's date, then the sender and the text over at most two lines. A painter with its
// geometry apart from the drawing, for the lists that show message hits.
#pragma once

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

#include "service/ChatRecords.h"

class QPainter;
class QPalette;

class MessageResultRow {
public:
    static constexpr qreal verticalPadding = 2;
    static constexpr qreal lineGap = 2;
    static constexpr int bodyLines = 2;

    // The name semibold at 12.5 points of a 13-point body, the date in caption size, the text at
    // 12 points.
    struct Fonts {
        QFont name;
        QFont date;
        QFont body;
    };
    static Fonts fonts();

    // The name a hit shows for its conversation: "#" and the name for a channel, the name for
    // others, "Conversation" when the list is absent or lacks the conversation.
    static QString conversationName(const Message &message, const std::optional<QList<Conversation>> &conversations);
    // The abbreviated date, without the time.
    static QString dateText(const Message &message);
    // "<sender>: <text>".
    static QString bodyText(const Message &message);
    static QString accessibility(const Message &message, const QString &conversationName);

    struct Geometry {
        QRectF name;
        QRectF date;
        qreal firstBaseline = 0;
        QRectF body;  // the text's lines, laid out from its top
        qreal height = 0;  // of the whole row, padding included
    };
    // Lays the row out at the top of `content`; its height follows the text's lines (one or two).
    static Geometry geometry(const Message &message, const QRectF &content, const Fonts &fonts);

    static void paint(QPainter &painter, const QRectF &content, const Message &message, const QString &name,
                      const Fonts &fonts, const QPalette &palette, bool onAccent);
};
