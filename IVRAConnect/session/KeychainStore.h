// KeychainStore: the one generic-password item of the stored accounts, read and written through
// the desktop's keychain. SecretServiceKeychain is the real one; MemoryKeychain stands in for it
// in tests and keeps everything in memory.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QString>
#include <coroutine>
#include <deque>
#include <functional>

class KeychainStore {
public:
    // How a keychain call went.
    enum class Status {
        success,
        itemNotFound,
        userCanceled,           // the unlock prompt was dismissed
        authFailed,             // access refused
        notAvailable,           // no keyring service runs in the session
        interactionNotAllowed,  // a locked collection, a D-Bus failure: the keyring does not help
        unimplemented,
    };
    // The status's name, for logs.
    static const char *name(Status status);
    // Why a call failed, in words that end a sentence: "unlocking the keyring was cancelled".
    static QString reason(Status status);

    // What a read found: the data, no item, or a keychain that could not be read (locked,
    // unlock cancelled, no service, a D-Bus failure), which is not the same as nothing stored.
    struct ReadResult {
        Status status = Status::itemNotFound;  // success, itemNotFound, or why the read failed
        QByteArray data;                       // the item's data on success

        static ReadResult found(QByteArray data) { return {Status::success, std::move(data)}; }
        bool isFound() const { return status == Status::success; }
        bool failed() const { return status != Status::success && status != Status::itemNotFound; }
        friend bool operator==(const ReadResult &, const ReadResult &) = default;
    };

    virtual ~KeychainStore() = default;

    // The item's data, or that there is none, or why it could not be read.
    virtual QCoro::Task<ReadResult> read(QString service, QString account) = 0;
    // Creates the item, labelled `label`, or replaces its data.
    virtual QCoro::Task<Status> write(QString service, QString account, QString label, QByteArray data) = 0;
};

// The Secret Service of the desktop session (GNOME Keyring, KWallet) through QtKeychain. Never
// falls back to a plain-text file. Every call runs on one thread of its own, in the order made,
// and ends in the thread that made it.
class SecretServiceKeychain : public KeychainStore {
public:
    QCoro::Task<ReadResult> read(QString service, QString account) override;
    QCoro::Task<Status> write(QString service, QString account, QString label, QByteArray data) override;

    // A QtKeychain error code as a keychain status.
    static Status status(int keychainError);
    // Starts reading the item now, so that it is read while the program does other work; the
    // next read of it in this thread takes that answer, unless the item was written since.
    static void readAhead(const QString &service, const QString &account);
};

// Items in memory. A test can make reads and writes fail with a status, or go unanswered, and
// sees what was written.
class MemoryKeychain : public KeychainStore {
public:
    struct Item {
        QString label;
        QByteArray data;
    };
    enum class Call { read, write };

    QCoro::Task<ReadResult> read(QString service, QString account) override;
    QCoro::Task<Status> write(QString service, QString account, QString label, QByteArray data) override;

    std::optional<Item> item(const QString &service, const QString &account) const;
    void setItem(const QString &service, const QString &account, Item item);

    // Lets every call held by `silent` go on; those that come later are held again while it is set.
    void answer();
    int unanswered() const { return int(m_held.size()); }

    bool deferred = true;  // each call answers one turn of the event loop later, as over D-Bus
    bool silent = false;   // calls wait, unanswered, until answer()
    Status failReads = Status::success;   // the status every read gives while it is not success
    Status failWrites = Status::success;  // the status every write gives while it is not success
    // Asked for each call as it is answered: a status other than success fails that call.
    std::function<Status(Call)> failing;
    int reads = 0;   // answered ones
    int writes = 0;  // successful ones

private:
    // Trivially destructible, as GCC 12 may destroy a co_await operand twice.
    struct Held {
        MemoryKeychain *keychain;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { keychain->m_held.push_back(handle); }
        void await_resume() const noexcept { }
    };
    QCoro::Task<> turn();
    Status failure(Call call, Status always) const;

    QHash<QString, Item> m_items;
    std::deque<std::coroutine_handle<>> m_held;
};
