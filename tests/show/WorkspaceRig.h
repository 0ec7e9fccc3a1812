// A workspace over a fake server with hand-moved time and the bundled logic script: ids "n1",
// "n2", … in the order they are made; saves are answered with rising revisions from 5 on and
// loads with `newest` unless the test sets another handler.
#pragma once

#include <QPointer>
#include <memory>

#include "ShowRig.h"
#include "show/ShowImages.h"
#include "show/ShowWorkspace.h"

namespace ShowTests {

struct WorkspaceRig {
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    APIClient api {QUrl(QStringLiteral("https://api.test/api/v1")), transport};
    ManualTimers timers;
    ShowImages images {api};
    int made = 0;
    std::unique_ptr<ShowWorkspace> workspace;
    int closed = 0;

    explicit WorkspaceRig(const ShowPresentation &deck = presentation(slides(3)),
                          const ShowPresentation &newest = presentation(slides(1), 9))
    {
        transport->handler = [revision = qint64(deck.revision), newest](const HTTPRequest &request) mutable {
            if (isSave(request))
                return savedReply(++revision);
            return FakeTransport::data(deckJson(newest));
        };
        auto *editor = new ShowEditor(api, deck, std::chrono::milliseconds(1200),
                                      [this] { return QStringLiteral("n%1").arg(++made); }, &ShowLogic::shared(), &timers);
        workspace = std::make_unique<ShowWorkspace>(editor, images);
        QObject::connect(workspace.get(), &ShowWorkspace::closed, [this] { ++closed; });
        workspace->resize(1280, 800);
    }
    ~WorkspaceRig()
    {
        transport->handler = {};
        transport->settle();
        workspace.reset();
        transport->settle();
    }
    WorkspaceRig(const WorkspaceRig &) = delete;
    WorkspaceRig &operator=(const WorkspaceRig &) = delete;

    ShowEditor &editor() const { return workspace->editor(); }

    template <typename T = QWidget>
    T *find(const QString &name) const
    {
        return workspace->findChild<T *>(name);
    }

    QList<HTTPRequest> saves() const
    {
        QList<HTTPRequest> found;
        for (const HTTPRequest &request : transport->requests)
            if (isSave(request))
                found.append(request);
        return found;
    }
    QStringList slideIds() const
    {
        QStringList list;
        for (const ShowSlide &slide : editor().deck().slides)
            list.append(slide.id);
        return list;
    }
};

// Answers the leave question with the next of `answers` (false once they run out) and counts it.
struct LeaveAnswers {
    QList<bool> answers;
    int asked = 0;

    explicit LeaveAnswers(QList<bool> given = {}) : answers(std::move(given))
    {
        ShowWorkspace::setLeaveQuestion([this](QWidget *) {
            ++asked;
            return answers.isEmpty() ? false : answers.takeFirst();
        });
    }
    ~LeaveAnswers() { ShowWorkspace::setLeaveQuestion({}); }
    LeaveAnswers(const LeaveAnswers &) = delete;
    LeaveAnswers &operator=(const LeaveAnswers &) = delete;
};

} // namespace ShowTests
