// The presentation app's screens over a fake server: the list answers `summaries` (or
// `listFailure`), a create answers `created` (or `createFailure`), a delete {"deleted": true} (or
// `deleteFailure`), and a presentation its entry of `decks` (or `loadFailure`, or null).
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <memory>

#include "ShowRig.h"
#include "service/APIClient.h"
#include "show/ShowJSON.h"
#include "support/FakeTransport.h"

namespace ShowScreenTests {

// The list entry for a deck: it has the number of slides and a cover in place of the slides
// themselves. Theme and slide go through ShowJSON and are parsed back, so the rig uses the app's
// own writer for them.
inline QJsonObject summaryObject(const ShowPresentation &deck)
{
    QJsonObject object {{"id", deck.id}, {"title", deck.title},
                        {"owner", QJsonObject {{"id", deck.owner.id}, {"name", deck.owner.name}}},
                        {"access", deck.access},
                        {"theme", JSON::parse(ShowJSON::bytes(ShowJSON::theme(deck.theme))).toObject()},
                        {"slideCount", deck.slides.size()}, {"updatedAt", JSON::writeDate(deck.updatedAt)}};
    // An empty deck has no first slide to take, so its entry leaves "cover" out.
    if (!deck.slides.isEmpty())
        object.insert("cover", JSON::parse(ShowJSON::bytes(ShowJSON::slide(deck.slides.first()))).toObject());
    return object;
}

// A presentation "id" titled `title`, owned by `owner` (Ada is "u1"), with one text box per slide.
inline ShowPresentation deckOf(const QString &id, const QString &title, const QString &access,
                               const QString &owner = QStringLiteral("Ada"), qsizetype slides = 2)
{
    QList<ShowSlide> list;
    for (qsizetype i = 0; i < slides; ++i) {
        ShowElement text = ShowTests::box(QStringLiteral("e%1").arg(i));
        // Ids count from 0 and texts from 1: slide "s0" holds element "e0" reading "Point 1".
        text.paragraphs = {ShowParagraph {{ShowRun {QStringLiteral("Point %1").arg(i + 1), {}}}, false}};
        ShowSlide slide = ShowTests::slide(QStringLiteral("s%1").arg(i), {text});
        // Only the second slide has notes, so a deck of one slide has none.
        slide.notes = i == 1 ? QStringLiteral("Mention the numbers.") : QString();
        list.append(slide);
    }
    // The builder's theme, revision 4 and date stay; the fields below replace its id, title,
    // access and owner.
    ShowPresentation deck = ShowTests::presentation(list);
    deck.id = id;
    deck.title = title;
    deck.access = access;
    // Ada gets "u1" and others an id made from their name, such as "u-Grace".
    deck.owner = {owner == QLatin1String("Ada") ? QStringLiteral("u1") : QStringLiteral("u-") + owner, owner};
    return deck;
}

// The answers are worked out from these fields when a request is handled, so a test can change
// them between requests. A create or delete leaves `decks` as it is; a test that wants the list to
// change has to edit it.
struct ScreenRig {
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    APIClient api {QUrl(QStringLiteral("https://api.test/api/v1")), transport};
    // One deck for each kind of access: owner, edit and view.
    QList<ShowPresentation> decks {deckOf("d1", "Quarterly review", "owner"),
                                   deckOf("d2", "Design principles", "edit", "Grace"),
                                   deckOf("d3", "Team headcount", "view", "Alan Turing", 1)};
    std::optional<HTTPReply> listFailure;
    std::optional<HTTPReply> createFailure;
    std::optional<HTTPReply> deleteFailure;
    std::optional<HTTPReply> loadFailure;
    bool nullDeck = false;
    ShowPresentation created = deckOf("n1", "New deck", "owner", "Ada", 1);

    ScreenRig()
    {
        // The handler holds this rig's address, which is why the rig cannot be copied.
        transport->handler = [this](const HTTPRequest &request) { return answer(request); };
    }
    ~ScreenRig()
    {
        // The handler goes first, so that requests settled afterwards no longer call into a rig
        // being destroyed.
        transport->handler = {};
        transport->settle();
    }
    ScreenRig(const ScreenRig &) = delete;
    ScreenRig &operator=(const ScreenRig &) = delete;

    HTTPReply answer(const HTTPRequest &request)
    {
        const QString path = request.url.path();
        const QString all = QStringLiteral("/slides/presentations");
        // A path ending in the collection is a create or the list; any other path is taken to end
        // in a deck's id.
        if (path.endsWith(all)) {
            if (request.method == "POST")
                return createFailure ? *createFailure : FakeTransport::data(ShowTests::deckJson(created));
            if (listFailure)
                return *listFailure;
            QJsonArray list;
            for (const ShowPresentation &deck : decks)
                list.append(summaryObject(deck));
            return FakeTransport::data(QJsonDocument(list).toJson(QJsonDocument::Compact));
        }
        // The last part of the path: ".../presentations/d2" gives "d2".
        const QString id = path.section(QLatin1Char('/'), -1);
        if (request.method == "DELETE")
            return deleteFailure ? *deleteFailure : FakeTransport::data(R"({"deleted":true})");
        // Each save is answered with revision 5, whichever deck it is for and however many came
        // before.
        if (request.method == "PUT")
            return ShowTests::savedReply(5);
        // A set failure wins over `nullDeck`, and both win over the lookup, even for an id that
        // exists.
        if (loadFailure)
            return *loadFailure;
        if (nullDeck)
            return FakeTransport::data("null");
        // The created deck can be loaded although the list does not show it, as a screen opening
        // it right after the create needs.
        for (const ShowPresentation &deck : decks + QList<ShowPresentation> {created})
            if (deck.id == id)
                return FakeTransport::data(ShowTests::deckJson(deck));
        return ShowTests::refusal(404, QStringLiteral("Not found."));
    }

    int sent(const QByteArray &method) const
    {
        int count = 0;
        // Each comparison adds 1 or 0. Paths are not looked at, so "GET" counts the list and the
        // single decks together.
        for (const HTTPRequest &request : transport->requests)
            count += request.method == method;
        return count;
    }
};

} // namespace ShowScreenTests
