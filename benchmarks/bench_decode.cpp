// Decoding speed of a large message list: a success envelope of 10,000 messages with reactions and
// attachments, read through the shared strict reader. Prints MB/s of JSON, best of several runs.
//   cmake --build build --target bench_decode && taskset -c 2 build/benchmarks/bench_decode
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <cstdio>

#include "service/ChatRecords.h"

namespace {

// Builds one large JSON reply in memory and times two ways of reading it: the full decode into
// message records and the bare parse. The reply is generated once, from a fixed random seed, and
// both timings read those same bytes, so the gap between them estimates what making the records
// costs. The number of decoded messages is checked before any figure is printed. The envelope
// takes only the data key, so the meta object at the end of the reply adds to the parsing but
// gives no record.
template <typename T>
struct Envelope {
    T data;
    static Envelope fromJson(const JsonObject &json) { return {json.required<T>("data")}; }
};

const char *const words[] = {"the", "review", "is", "ready", "for", "tomorrow", "and", "I", "think", "we", "should",
                             "ship", "it", "after", "lunch", "café", "numbers", "look", "good", "but", "the", "chart",
                             "on", "page", "three", "needs", "a", "\"second\"", "look", "👍", "thanks", "everyone",
                             "meeting", "moved", "to", "4pm", "can", "you", "check", "the", "draft"};

// Leaves quoting and escaping to Qt: the text is written as a one-element array, then mid(1) and
// chopped(1) take off the square brackets and leave the quoted string.
void appendString(QByteArray &out, const QString &text)
{
    out += QJsonDocument(QJsonArray {text}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
}

// Adds whole words until the text has at least length UTF-16 units, so it can run over by part of
// a word. About one gap in twelve is a newline, which the JSON must escape.
QString sentence(QRandomGenerator &random, int length)
{
    QString text;
    while (text.size() < length) {
        if (!text.isEmpty())
            text += random.bounded(12) == 0 ? QStringLiteral("\n") : QStringLiteral(" ");
        text += QString::fromUtf8(words[random.bounded(int(std::size(words)))]);
    }
    return text;
}

QByteArray userId(int n)
{
    return "\"65f0c2a1b4e9d7" + QByteArray::number(100000 + n) + "\"";
}

QByteArray makeReply(int count)
{
    // The fixed seed makes the reply the same from run to run. Adding, removing or moving a draw
    // changes everything generated after it, and figures from before and after no longer compare.
    QRandomGenerator random(42);
    QByteArray out = R"({"data":[)";
    const QDateTime start(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        const int sender = random.bounded(40);
        // Counting from 100000 keeps the number at six digits for up to 900,000 messages, so the
        // ids all have the same length.
        out += R"({"id":"6630a1f2c4b5d6e7f8)" + QByteArray::number(100000 + i) + R"(","conversationId":"6630a1f2c4b5d6e7f8a9b0c1",)";
        out += R"("seq":)" + QByteArray::number(i + 1) + ",";
        out += R"("sender":{"id":)" + userId(sender) + R"(,"name":"Colleague Number )" + QByteArray::number(sender) + '"';
        if (sender % 3)
            out += R"(,"avatarUrl":"/files/avatars/)" + QByteArray::number(sender) + R"(.png")";
        out += "},";
        out += R"("body":)";
        appendString(out, sentence(random, 150 + random.bounded(100)));
        out += R"(,"clientMessageId":")" + QByteArray::number(random.generate64(), 16).rightJustified(24, '0') + '"';
        // The draw gives 0 to i, so a reply names this message or an earlier one, an id that is in
        // the list.
        if (random.bounded(5) == 0)
            out += R"(,"replyToMessageId":"6630a1f2c4b5d6e7f8)" + QByteArray::number(100000 + random.bounded(i + 1)) + '"';
        else
            out += R"(,"replyToMessageId":null)";
        // An edit falls 10 s after the message's 30 s slot begins, and createdAt less than 1 s
        // after it, so edits come later than creation.
        if (random.bounded(10) == 0)
            out += R"(,"editedAt":")" + JSON::writeDate(start.addSecs(i * 30 + 10)).toUtf8() + '"';
        out += R"(,"deleted":false,"reactions":[)";
        // At most three, which keeps r within the emoji list below.
        const int reactions = random.bounded(4);
        for (int r = 0; r < reactions; ++r) {
            const int people = 1 + random.bounded(4);
            out += (r ? "," : "") + QByteArray(R"({"emoji":)");
            appendString(out, QStringList {u"👍"_qs, u"🎉"_qs, u"❤️"_qs, u"😂"_qs}.at(r));
            out += R"(,"count":)" + QByteArray::number(people) + R"(,"userIds":[)";
            for (int p = 0; p < people; ++p)
                out += (p ? "," : "") + userId(random.bounded(40));
            out += "]}";
        }
        out += R"(],"attachments":[)";
        const int attachments = random.bounded(3);
        for (int a = 0; a < attachments; ++a) {
            out += (a ? "," : "") + QByteArray(R"({"id":"6630b2e3d4c5b6a7f8)") + QByteArray::number(100000 + i * 3 + a);
            out += R"(","fileName":"Quarterly report )" + QByteArray::number(a + 1) + R"(.pdf","contentType":"application/pdf",)";
            out += R"("size":)" + QByteArray::number(random.bounded(10'000'000)) + "}";
        }
        out += "]";
        if (random.bounded(4) == 0)
            out += R"(,"mentions":[)" + userId(random.bounded(40)) + R"(],"mentionsEveryone":false)";
        out += R"(,"createdAt":")" + JSON::writeDate(start.addMSecs(qint64(i) * 30'000 + random.bounded(1000))).toUtf8() + R"("})";
    }
    out += R"(],"meta":{"nextCursor":"eyJzZXEiOjEwMDAwfQ","hasMore":true,"limit":10000}})";
    return out;
}

// Out of line, so that profilers can single it out.
[[gnu::noinline]] qsizetype decodeMessages(const QByteArray &reply)
{
    // The decoded list is a temporary destroyed before the function returns, so the measured time
    // includes freeing the records.
    return JSON::decode<Envelope<QList<Message>>>(reply).data.size();
}

[[gnu::noinline]] void parseOnly(const QByteArray &reply)
{
    JSON::parse(reply);
}

template <typename Work>
double bestSeconds(int runs, Work work)
{
    // Starts above any real time so that the first run replaces it. The minimum is kept because
    // interruptions only make a run slower.
    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = 10'000;
    const int runs = 15;
    const QByteArray reply = makeReply(count);
    const double megabytes = reply.size() / 1e6;

    qsizetype checked = 0;
    const double decode = bestSeconds(runs, [&] { checked = decodeMessages(reply); });
    if (checked != count) {
        std::fprintf(stderr, "decoded %lld messages, expected %d\n", qlonglong(checked), count);
        return 1;
    }
    const double parse = bestSeconds(runs, [&] { parseOnly(reply); });

    std::printf("reply: %d messages, %.2f MB of JSON (%.0f bytes a message)\n", count, megabytes,
                double(reply.size()) / count);
    std::printf("decode (parse + records): %7.1f ms  %7.1f MB/s\n", decode * 1e3, megabytes / decode);
    std::printf("  Qt parse alone:         %7.1f ms  %7.1f MB/s\n", parse * 1e3, megabytes / parse);
    // The two best times come from separate runs, so this difference is an estimate, not a
    // measurement.
    std::printf("  records from the tree:  %7.1f ms\n", (decode - parse) * 1e3);
    return 0;
}
