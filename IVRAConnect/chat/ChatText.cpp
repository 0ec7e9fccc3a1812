/*
 * Turns plain message text and message lists into what the chat view shows. Mentions serves both
 * ends of a mention: query and options while the user types, ids when the text is to be sent, and
 * segments when a body is displayed, the last two sharing tokenRegex. Links finds web addresses,
 * trims the punctuation around them and picks out a meeting link. ChatLayout turns messages into
 * day, system and message rows. The functions work on their arguments and keep no state beyond
 * compiled patterns and constants.
 */
#include "chat/ChatText.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace {

// Serves both as the id of the mention of everybody and as the lower-case name looked up in the
// text, so it has to stay in lower case.
const QString everyoneId = QStringLiteral("everyone");

// Characters as the reader sees them.
qsizetype chatTextGraphemes(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// A link text as an address, read leniently as a browser would.
QUrl chatTextAddress(const QString &text)
{
    return QUrl(text, QUrl::TolerantMode);
}

} // namespace

MentionPerson MentionPerson::everyone()
{
    return {everyoneId, QStringLiteral("Everyone"), std::nullopt};
}

// Anchored at the end, because it is matched against the text up to the caret. The @ must stand at
// the start or after white space, so an e-mail address opens no query; a lone @ matches with an
// empty query.
const QRegularExpression &Mentions::queryPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"((?:^|\s)@([\p{L}\p{N}._'-]{0,40})$)"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

std::optional<std::pair<QString, qsizetype>> Mentions::query(const QString &text, qsizetype caret)
{
    if (caret < 0 || text.size() < caret)
        return std::nullopt;
    const QRegularExpressionMatch match = queryPattern().match(QStringView(text).left(caret));
    if (!match.hasMatch())
        return std::nullopt;
    // The position is that of the @, one before the captured name: "Hi @an" with the caret at 6
    // gives "an" and 3.
    return std::pair {match.captured(1), match.capturedStart(1) - 1};
}

// Keeps the order of the people given and matches anywhere in the name. An empty query matches
// everybody. The entry for everyone comes first and counts towards the limit, leaving room for
// seven people.
QList<MentionPerson> Mentions::options(const QString &query, const QList<MentionPerson> &people)
{
    constexpr qsizetype limit = 8;
    const QString lowered = query.toLower();
    QList<MentionPerson> result;
    if (everyoneId.startsWith(lowered))
        result.append(MentionPerson::everyone());
    for (const MentionPerson &person : people) {
        if (result.size() >= limit)
            break;
        if (person.name.toLower().contains(lowered))
            result.append(person);
    }
    return result;
}

// Names are escaped, so a dot in one matches just a dot. "@Ann" is not found within "@Anna" or
// after a word character. Alternatives are tried in the order given, so where one name begins
// another the caller must put the longer first. The list must not be empty, as that would leave an
// empty alternative.
std::optional<QRegularExpression> Mentions::tokenRegex(const QStringList &names)
{
    QStringList escaped;
    escaped.reserve(names.size());
    for (const QString &name : names)
        escaped.append(QRegularExpression::escape(name));
    QRegularExpression regex(QStringLiteral(R"((?<![\w@])@()") + escaped.join(QLatin1Char('|'))
                                 + QStringLiteral(R"()(?![\p{L}\p{N}_]))"),
                             QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    if (!regex.isValid())
        return std::nullopt;
    return regex;
}

// Returns the picked people whose mention still stands in the text, so deleting the name from the
// draft drops the id. A person named twice appears once.
QStringList Mentions::ids(const QString &text, const QHash<QString, QString> &picked)
{
    QList<std::pair<qsizetype, QString>> found;
    for (auto entry = picked.cbegin(); entry != picked.cend(); ++entry) {
        const std::optional<QRegularExpression> regex = tokenRegex({entry.value()});
        if (!regex)
            continue;
        const QRegularExpressionMatch match = regex->match(text);
        if (match.hasMatch())
            found.append({match.capturedStart(0), entry.key()});
    }
    // A QHash has no useful order, so the ids are put in the order of their first mention.
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList result;
    for (const auto &pair : found)
        result.append(pair.second);
    return result;
}

QList<MentionSegment> Mentions::segments(const QString &body, const QStringList &ids, bool everyone,
                                         const QHash<QString, QString> &names, const QString &me)
{
    // Lower-cased name -> id, in the order the names were added.
    QList<std::pair<QString, QString>> lookup;
    const auto entryOf = [&lookup](const QString &key) {
        return std::find_if(lookup.begin(), lookup.end(), [&key](const auto &pair) { return pair.first == key; });
    };
    for (const QString &id : ids) {
        const auto name = names.constFind(id);
        // An id without a known name cannot be found in the body; its mention stays plain text.
        if (name == names.cend())
            continue;
        const QString key = name->toLower();
        // When two people share a name, the first id in the list takes it.
        if (entryOf(key) == lookup.end())
            lookup.append({key, id});
    }
    if (everyone) {
        // The mention of everyone takes precedence over a person who happens to have that name.
        if (const auto entry = entryOf(everyoneId); entry != lookup.end())
            entry->second = everyoneId;
        else
            lookup.append({everyoneId, everyoneId});
    }
    if (lookup.isEmpty())
        return {MentionSegment::text(body)};

    // Of two names where one begins the other, the longer is tried first.
    QList<std::pair<QString, QString>> byLength = lookup;
    std::stable_sort(byLength.begin(), byLength.end(), [](const auto &a, const auto &b) {
        // Without this order "@Ann Lee" would match as "Ann" with " Lee" left as text, since a
        // space may follow a name.
        return chatTextGraphemes(a.first) > chatTextGraphemes(b.first);
    });
    QStringList keys;
    for (const auto &pair : byLength)
        keys.append(pair.first);
    const std::optional<QRegularExpression> regex = tokenRegex(keys);
    if (!regex)
        return {MentionSegment::text(body)};

    QList<MentionSegment> segments;
    qsizetype cursor = 0;
    // In "Hi @Ann!" the match spans 3 to 7: "Hi " becomes text, the mention follows, and the
    // cursor at 7 leaves "!" for the last segment.
    for (auto it = regex->globalMatch(body); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString token = match.captured(1);
        const auto entry = entryOf(token.toLower());
        const QString id = entry != lookup.end() ? entry->second : everyoneId;
        if (match.capturedStart(0) > cursor)
            segments.append(MentionSegment::text(body.mid(cursor, match.capturedStart(0) - cursor)));
        // A known person is shown under the current name, not as it was typed. The last argument
        // below marks mentions that concern the reader, by name or through everyone.
        QString name = token;
        if (id == everyoneId)
            name = everyoneId;
        else if (const auto known = names.constFind(id); known != names.cend())
            name = *known;
        segments.append(MentionSegment::mention(id, name, id == me || id == everyoneId));
        cursor = match.capturedEnd(0);
    }
    if (cursor < body.size())
        segments.append(MentionSegment::text(body.mid(cursor)));
    return segments;
}

const QRegularExpression &Links::pattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(\bhttps?://[^\s<>"']+)"),
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// The word must fill a whole path segment at any depth: "/j/123" and "/team/room" match, "/joined"
// does not.
const QRegularExpression &Links::callPath()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^/(?:[^/]+/)*(?:j|join|meet|meetup-join|meeting|meetings|call|room|rooms)(?:/|$))"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Strips punctuation that belongs to the sentence, one character at a time. A closing bracket goes
// only if the text has no opening one: "page)." loses the dot and then the bracket, while
// "page_(b)" stays whole. What is left must be an http or https address with a host, and is
// returned as written, not as QUrl would rewrite it.
std::optional<QString> Links::clean(QString text)
{
    static const QString endings = QStringLiteral(".,!?;:'\"");
    while (!text.isEmpty()) {
        const QChar last = text.back();
        const bool trailing = endings.contains(last)
            || (last == QLatin1Char(')') && !text.contains(QLatin1Char('(')))
            || (last == QLatin1Char(']') && !text.contains(QLatin1Char('[')));
        if (!trailing)
            break;
        text.chop(1);
    }
    const QUrl url = chatTextAddress(text);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1StringView("http") && scheme != QLatin1StringView("https"))
        || url.host().isEmpty())
        return std::nullopt;
    return text;
}

QList<Links::Found> Links::find(const QString &text)
{
    QList<Found> links;
    for (auto it = pattern().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // clean shortens the text at its end alone, so the start of the match still holds and the
        // cleaned size is the length of the link.
        if (const std::optional<QString> cleaned = clean(match.captured(0)))
            links.append({match.capturedStart(0), cleaned->size(), *cleaned});
    }
    return links;
}

// The first fitting link in text order wins. A host beginning with "meet." is enough whatever the
// path; other hosts need a path that callPath accepts.
std::optional<QUrl> Links::meetingLink(const QString &text)
{
    for (const Found &link : find(text)) {
        const QUrl url = chatTextAddress(link.url);
        if (!url.isValid() || url.host().isEmpty())
            continue;
        if (url.host().toLower().startsWith(QLatin1StringView("meet.")))
            return url;
        if (callPath().match(url.path(QUrl::FullyDecoded)).hasMatch())
            return url;
    }
    return std::nullopt;
}

QString ChatRow::id() const
{
    if (const auto *day = std::get_if<Day>(&value))
        return QStringLiteral("day-") + day->key;
    if (const auto *system = std::get_if<System>(&value))
        return system->message.id;
    return std::get<Item>(value).message.id;
}

// Days are taken in the given zone, so the same messages can divide differently for another
// reader. A new day starts with a day row and a message with header.
QList<ChatRow> ChatLayout::rows(const QList<Message> &messages, const QTimeZone &zone)
{
    constexpr qint64 groupGapMs = 300'000;
    QList<ChatRow> rows;
    // An estimate of one day row for eight messages, to save regrowing: 80 messages reserve 91
    // rows. More rows than that still fit, as the list grows.
    rows.reserve(messages.size() + messages.size() / 8 + 1);
    const Message *previous = nullptr;
    QDate previousDay;
    for (const Message &message : messages) {
        const QDate day = message.createdAt.toTimeZone(zone).date();
        if (!previous || day != previousDay) {
            const QString key = QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
            rows.append({ChatRow::Day {message.createdAt, key}});
            if (message.system)
                rows.append({ChatRow::System {message}});
            else
                rows.append({ChatRow::Item {message, true}});
        } else if (message.system) {
            rows.append({ChatRow::System {message}});
        } else {
            // The gap is measured from the previous message, not from the start of the group:
            // messages at 0, 4 and 8 minutes share one header. Exactly 300,000 ms still belongs to
            // the group.
            const bool header = previous->system.has_value() || previous->sender.id != message.sender.id
                || previous->createdAt.msecsTo(message.createdAt) > groupGapMs;
            rows.append({ChatRow::Item {message, header}});
        }
        previous = &message;
        previousDay = day;
    }
    return rows;
}
