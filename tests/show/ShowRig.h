// An editor over a fake server, hand-moved timers and a scripted logic engine, with builders for
// the decks it edits and the replies the server gives.
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <memory>

#include "service/APIClient.h"
#include "service/Logic.h"
#include "show/ShowEditor.h"
#include "show/ShowJSON.h"
#include "show/ShowLogic.h"
#include "support/FakeTransport.h"
#include "support/ManualTimers.h"

namespace ShowTests {

// A stand-in engine: answers each operation with the reply text set for it through
// "test.answer" (a null reply text takes the answer back, so the operation throws again), and
// lists the calls it received through "test.calls".
inline const QString scriptedEngine = QStringLiteral(R"(
var IVRALogic = (function () {
    var replies = {};
    var calls = [];
    return { call: function (name, args) {
        if (name === "test.answer") {
            var set = JSON.parse(args);
            if (set[1] === null) delete replies[set[0]]; else replies[set[0]] = set[1];
            return "null";
        }
        if (name === "test.calls") { var list = JSON.stringify(calls); calls = []; return list; }
        calls.push([name, JSON.parse(args)]);
        if (!Object.prototype.hasOwnProperty.call(replies, name)) throw new Error("no reply for " + name);
        return replies[name];
    } };
})();)");

// Sets the reply text of an operation of the scripted engine; none makes it throw.
inline void answer(Logic &logic, const QString &operation, const std::optional<QByteArray> &reply)
{
    logic.raw(QStringLiteral("test.answer"),
              {operation, reply ? JSONValue(QString::fromUtf8(*reply)) : JSONValue()});
}

// The calls the scripted engine received since the last look: [name, arguments] each.
inline QJsonArray calls(Logic &logic)
{
    return JSON::parse(logic.raw(QStringLiteral("test.calls"), {})).toArray();
}

inline ShowElement box(const QString &id, qint64 x = 100, qint64 y = 100, qint64 w = 200, qint64 h = 100,
                       const QString &type = QStringLiteral("text"))
{
    ShowElement element;
    element.id = id;
    element.x = x;
    element.y = y;
    element.w = w;
    element.h = h;
    element.type = type;
    return element;
}

inline ShowSlide slide(const QString &id, const QList<ShowElement> &elements = {})
{
    return ShowSlide {id, QStringLiteral("blank"), QStringLiteral("background"), elements, QString()};
}

// Slides "s0" … "s<count-1>", each with the elements given.
inline QList<ShowSlide> slides(qsizetype count, const QList<ShowElement> &elements = {})
{
    QList<ShowSlide> list;
    for (qsizetype i = 0; i < count; ++i)
        list.append(slide(QStringLiteral("s%1").arg(i), elements));
    return list;
}

// "Plan", deck "d1" at revision 4, owned by Ada.
inline ShowPresentation presentation(const QList<ShowSlide> &slides, qint64 revision = 4)
{
    ShowPresentation deck;
    deck.id = QStringLiteral("d1");
    deck.title = QStringLiteral("Plan");
    deck.owner = {QStringLiteral("u1"), QStringLiteral("Ada")};
    deck.access = QStringLiteral("owner");
    deck.theme = {QStringLiteral("aurora"), std::nullopt};
    deck.slides = slides;
    deck.revision = revision;
    deck.updatedAt = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    return deck;
}

// The presentation as the server sends it.
inline QByteArray deckJson(const ShowPresentation &deck)
{
    QJsonObject object {{"id", deck.id}, {"title", deck.title},
                        {"owner", QJsonObject {{"id", deck.owner.id}, {"name", deck.owner.name}}},
                        {"access", deck.access}, {"theme", JSON::parse(ShowJSON::bytes(ShowJSON::theme(deck.theme)))},
                        {"revision", deck.revision}, {"sharedWith", QJsonArray()},
                        {"updatedAt", JSON::writeDate(deck.updatedAt)}};
    QJsonArray slides;
    for (const ShowSlide &slide : deck.slides)
        slides.append(JSON::parse(ShowJSON::bytes(ShowJSON::slide(slide))));
    object.insert("slides", slides);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

inline HTTPReply savedReply(qint64 revision, const QString &at = QStringLiteral("2026-03-02T10:00:00Z"))
{
    return FakeTransport::data(QStringLiteral(R"({"revision":%1,"updatedAt":"%2"})").arg(revision).arg(at).toUtf8());
}

// {"error": {"code", "message", "details": [{"path", "message"}]}} with the given status.
inline HTTPReply refusal(int status, const QString &message, const QList<std::pair<QString, QString>> &details = {})
{
    QJsonArray list;
    for (const auto &[path, text] : details)
        list.append(QJsonObject {{"path", path}, {"message", text}});
    const QJsonObject error {{"code", "E"}, {"message", message}, {"details", list}};
    return FakeTransport::reply(status, QJsonDocument(QJsonObject {{"error", error}}).toJson(QJsonDocument::Compact));
}

inline bool isSave(const HTTPRequest &request)
{
    return request.method == "PUT" && request.url.path().endsWith(QStringLiteral("/slides/presentations/d1"));
}

struct EditorRig {
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    APIClient api {QUrl(QStringLiteral("https://api.test/api/v1")), transport};
    ManualTimers timers;
    Logic logic {scriptedEngine};
    ShowLogic showLogic {logic};
    int made = 0;
    std::unique_ptr<ShowEditor> editor;

    // Ids "n1", "n2", … in the order they are made; a save delay of 1.2 s.
    explicit EditorRig(const ShowPresentation &deck = presentation(slides(3)))
    {
        editor = std::make_unique<ShowEditor>(api, deck, std::chrono::milliseconds(1200),
                                              [this] { return QStringLiteral("n%1").arg(++made); }, &showLogic, &timers);
    }
    // Requests still on their way end while the editor is there, then once it has gone.
    ~EditorRig()
    {
        transport->handler = {};
        transport->settle();
        editor.reset();
        transport->settle();
    }
    EditorRig(const EditorRig &) = delete;
    EditorRig &operator=(const EditorRig &) = delete;

    ShowEditor &operator*() const { return *editor; }
    ShowEditor *operator->() const { return editor.get(); }

    QList<HTTPRequest> saves() const
    {
        QList<HTTPRequest> found;
        for (const HTTPRequest &request : transport->requests)
            if (isSave(request))
                found.append(request);
        return found;
    }
    // The ids of the elements of a slide, in stacking order.
    QStringList ids(qsizetype slide) const
    {
        QStringList list;
        for (const ShowElement &element : editor->deck().slides.at(slide).elements)
            list.append(element.id);
        return list;
    }
    QStringList slideIds() const
    {
        QStringList list;
        for (const ShowSlide &slide : editor->deck().slides)
            list.append(slide.id);
        return list;
    }
};

} // namespace ShowTests
