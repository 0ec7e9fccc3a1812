// LeaveGuard: a question a screen asks before the user leaves it while it holds work that would
// be lost. Routes that take screens away (switching sections, closing an app or the window,
// quitting) ask the guards inside what they remove and stay when one answers no.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <functional>

class QWidget;

class LeaveGuard : public QObject {
    Q_OBJECT

public:
    // Answers true when the user may leave (asking the user when needed).
    using Ask = std::function<bool()>;

    // Guards `owner` as long as both live.
    LeaveGuard(QWidget *owner, Ask ask);
    ~LeaveGuard() override;

    // Asks each guard whose owner is `scope` or inside it (every guard when `scope` is null), and
    // stops at the first that answers no.
    static bool confirm(const QWidget *scope = nullptr);

    // Runs the event loop, without user input, until `saving` ends: what a guard does that must
    // answer at once about a save under way. False when the save failed or threw.
    static bool waitFor(QCoro::Task<bool> saving);

    // Tests: answers in place of each guard's question, given the guarded widget, so that a test
    // sees which guards a route asks without their dialogs; an empty one lets the guards ask.
    static void setTestAnswer(std::function<bool(const QWidget *owner)> answer);

private:
    QWidget *const m_owner;
    Ask m_ask;
};
