// SheetChain: runs a workbook's conversations with the server one at a time, in the order they
// were asked for, each to its end, so that saves, pulls and sheet operations never interleave.
// Editing never waits for it.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <coroutine>
#include <functional>
#include <memory>

class SheetChain {
public:
    // Runs `operation` once every operation queued before it has ended, and gives its value or
    // raises its error again. The place in the queue is taken before this returns, so two calls
    // queue in the order they were made. A failure reaches only its own caller. The chain is
    // held by the call, so queued work still runs when its owner is gone.
    template <typename T>
    static QCoro::Task<T> enqueue(std::shared_ptr<SheetChain> chain, std::function<QCoro::Task<T>()> operation)
    {
        const quint64 ticket = chain->m_next++;
        co_await Turn {chain.get(), ticket};
        const Release release {chain};
        co_return co_await operation();
    }

    // Operations queued and not yet ended.
    quint64 queued() const { return m_next - m_serving; }

private:
    struct Turn {
        SheetChain *chain;
        quint64 ticket;
        bool await_ready() const noexcept { return chain->m_serving == ticket; }
        void await_suspend(std::coroutine_handle<> waiting) { chain->m_waiting.insert(ticket, waiting); }
        void await_resume() const noexcept { }
    };
    struct Release {
        std::shared_ptr<SheetChain> chain;
        ~Release() { chain->advance(); }
    };

    // Ends the current turn and wakes the next operation from the event loop.
    void advance();

    quint64 m_next = 0;
    quint64 m_serving = 0;
    QHash<quint64, std::coroutine_handle<>> m_waiting;
};
