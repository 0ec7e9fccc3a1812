// ChatText: the text rules of chat content: @-mentions while writing and in received bodies, web
// and meeting links in a body, and the rows (day separators, system notes, sender groups) that a
// conversation's messages are shown in. Pure functions; positions count UTF-16 units.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>
#include <optional>
#include <utility>
#include <variant>

#include "service/ChatRecords.h"

// A person who can be mentioned; the entry "everyone" stands for the whole conversation.
struct MentionPerson {
    QString id;
    QString name;
    std::optional<QString> avatarUrl;

    static MentionPerson everyone();

    friend bool operator==(const MentionPerson &, const MentionPerson &) = default;
    friend size_t qHash(const MentionPerson &p, size_t seed = 0) { return hashFields(seed, p.id, p.name, p.avatarUrl); }
};

// One piece of a message body: plain text, or a mention shown with a display name.
struct MentionSegment {
    struct Text {
        QString text;
        friend bool operator==(const Text &, const Text &) = default;
    };
    struct Mention {
        QString id;
        QString name;
        bool strong = false;  // the reader is mentioned, alone or as everyone
        friend bool operator==(const Mention &, const Mention &) = default;
    };

    std::variant<Text, Mention> value;

    static MentionSegment text(QString text) { return {Text {std::move(text)}}; }
    static MentionSegment mention(QString id, QString name, bool strong)
    {
        return {Mention {std::move(id), std::move(name), strong}};
    }
    friend bool operator==(const MentionSegment &, const MentionSegment &) = default;
};

struct Mentions {
    // "(?:^|\s)@([\p{L}\p{N}._'-]{0,40})$": the mention being typed, before the caret.
    static const QRegularExpression &queryPattern();

    // The query typed after an at-sign that ends the text before `caret`, with the at-sign's position.
    static std::optional<std::pair<QString, qsizetype>> query(const QString &text, qsizetype caret);
    // The candidates for a query: everyone first when it fits, then the people whose names hold it; at most 8.
    static QList<MentionPerson> options(const QString &query, const QList<MentionPerson> &people);
    // The people picked while writing whose @name still stands in the text, by first position.
    static QStringList ids(const QString &text, const QHash<QString, QString> &picked);
    // A received body cut into text and mentions.
    static QList<MentionSegment> segments(const QString &body, const QStringList &ids, bool everyone,
                                          const QHash<QString, QString> &names, const QString &me);

private:
    static std::optional<QRegularExpression> tokenRegex(const QStringList &names);
};

struct Links {
    // One link of a text: where it stands (UTF-16) and its text after trimming.
    struct Found {
        qsizetype location = 0;
        qsizetype length = 0;
        QString url;
        friend bool operator==(const Found &, const Found &) = default;
    };

    // "\bhttps?://[^\s<>"']+", case-insensitive.
    static const QRegularExpression &pattern();
    // A path with one of the meeting words as a whole segment.
    static const QRegularExpression &callPath();

    static QList<Found> find(const QString &text);
    // The link without the punctuation that only ends its sentence; none when no http(s) address with a host is left.
    static std::optional<QString> clean(QString text);
    // The first link that points to a meeting.
    static std::optional<QUrl> meetingLink(const QString &text);
};

// One row of a conversation's message list.
struct ChatRow {
    struct Day {
        QDateTime date;  // the first message of that day
        QString key;     // "2024-03-05"
        friend bool operator==(const Day &, const Day &) = default;
    };
    struct System {
        Message message;
        friend bool operator==(const System &, const System &) = default;
    };
    struct Item {
        Message message;
        bool showHeader = false;  // starts a sender group: name and picture shown
        friend bool operator==(const Item &, const Item &) = default;
    };

    std::variant<Day, System, Item> value;

    // "day-<key>" for a day, else the message's id.
    QString id() const;
    friend bool operator==(const ChatRow &, const ChatRow &) = default;
};

struct ChatLayout {
    // The rows of messages given in display order; days are those of `zone`.
    static QList<ChatRow> rows(const QList<Message> &messages, const QTimeZone &zone = QTimeZone::systemTimeZone());
};
