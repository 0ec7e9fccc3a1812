// KeychainStore: the one generic-password item of the stored accounts, read and written through
// the desktop's keychain. SecretServiceKeychain is the real one; MemoryKeychain stands in for it
// in tests and keeps everything in memory.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QString>
#include <optional>

class KeychainStore {
public:
    // Keychain statuses, numbered as keychain services number them: 0 is success.
    enum Status : int {
        success = 0,
        unimplemented = -4,
        userCanceled = -128,
        notAvailable = -25291,
        authFailed = -25293,
        itemNotFound = -25300,
        interactionNotAllowed = -25308,
    };

    virtual ~KeychainStore() = default;

    // The item's data; none when it is missing or the keychain cannot be read.
    virtual QCoro::Task<std::optional<QByteArray>> read(QString service, QString account) = 0;
    // Creates the item, labelled `label`, or replaces its data; gives a status, 0 on success.
    virtual QCoro::Task<int> write(QString service, QString account, QString label, QByteArray data) = 0;
};

// The Secret Service of the desktop session (GNOME Keyring, KWallet) through QtKeychain. Never
// falls back to a plain-text file.
class SecretServiceKeychain : public KeychainStore {
public:
    QCoro::Task<std::optional<QByteArray>> read(QString service, QString account) override;
    QCoro::Task<int> write(QString service, QString account, QString label, QByteArray data) override;

    // A QtKeychain error code as a keychain status.
    static int status(int keychainError);
};

// Items in memory. A test can make writes fail with a status, and sees what was written.
class MemoryKeychain : public KeychainStore {
public:
    struct Item {
        QString label;
        QByteArray data;
    };

    QCoro::Task<std::optional<QByteArray>> read(QString service, QString account) override;
    QCoro::Task<int> write(QString service, QString account, QString label, QByteArray data) override;

    std::optional<Item> item(const QString &service, const QString &account) const;
    void setItem(const QString &service, const QString &account, Item item);

    bool deferred = true;  // each call answers one turn of the event loop later, as over D-Bus
    int failWrites = 0;    // the status every write gives while it is not 0
    int reads = 0;
    int writes = 0;      // successful ones

private:
    QHash<QString, Item> m_items;
};
