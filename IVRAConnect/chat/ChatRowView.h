// ChatRowView: the row of one conversation in the chat list: its picture, title, date, preview
// and unread badge. The list paints many of these, so the row is a painter with its geometry
// worked out apart from the drawing, not a widget.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <optional>

#include "service/ChatRecords.h"
#include "service/Presence.h"

class QPainter;
class QPalette;

class ChatRowView {
public:
    static constexpr qreal avatarSize = 34;
    static constexpr qreal spacing = 10;      // between the picture and the texts
    static constexpr qreal verticalPadding = 3;
    static constexpr qreal lineGap = 2;       // between the two text lines
    static constexpr qreal minimumGap = 4;    // least space before the date and the badge
    static constexpr qreal minimumHeight = 52;

    // The fonts of a row, from the application font: the title at body size (semibold while
    // unread), the date in caption size, the preview one point smaller than the title.
    struct Fonts {
        QFont title;
        QFont unreadTitle;
        QFont date;
        QFont preview;
    };
    static Fonts fonts();

    // Where the parts go inside `content` (the row less its insets). Text rectangles span their
    // line's height; each line's texts share its baseline.
    struct Geometry {
        QRectF avatar;  // the picture's square, without the presence dot's overhang
        QRectF title;
        QRectF date;    // empty without a date
        qreal firstBaseline = 0;
        QRectF preview;
        QRectF badge;   // empty without unread messages
        qreal secondBaseline = 0;
    };
    static Geometry geometry(const Conversation &conversation, const QString &date, const QRectF &content,
                             const Fonts &fonts);
    // The row's height for these fonts: at least 52, more when the texts need it.
    static qreal height(const Fonts &fonts);

    // The second line: the last message's preview, else "<n> members" for a group and
    // "No messages yet" otherwise.
    static QString previewText(const Conversation &conversation);
    // The row's spoken label: the title, the presence, the unread count and the preview, each
    // where it applies.
    static QString accessibility(const Conversation &conversation, std::optional<PresenceState> status);

    // The text colours of a row; on the accent both are the highlighted-text colour, the
    // secondary one a little faded. Message hits use them too.
    struct Ink {
        QColor primary;
        QColor secondary;
    };
    static Ink ink(const QPalette &palette, bool onAccent);

    // What one row shows. `photo` as in Avatar::paint; `date` is the list date or empty.
    struct Row {
        const Conversation *conversation = nullptr;
        std::optional<PresenceState> status;
        std::optional<QImage> photo;
        QString date;
    };
    // Draws the row's content into `content`, over a background of `palette`'s window colour
    // that the caller has filled (the presence dot sits on a disc of it). `onAccent`: the
    // background is the accent colour, and the texts take the highlighted-text colour.
    static void paint(QPainter &painter, const QRectF &content, const Row &row, const Fonts &fonts,
                      const QPalette &palette, bool onAccent);
};
