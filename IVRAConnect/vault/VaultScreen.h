// VaultScreen: the vault app's root. While someone is signed in it holds a VaultContent made for
// that user; another user gets a new content, and with it a new store.
#pragma once

#include <QPointer>
#include <QWidget>

#include "vault/VaultContent.h"

class SessionStore;

class VaultScreen : public QWidget {
    Q_OBJECT

public:
    explicit VaultScreen(SessionStore *session, QWidget *parent = nullptr);

    // None while nobody is signed in.
    VaultContent *content() const { return m_content; }

private:
    void follow();

    SessionStore *const m_session;
    QPointer<VaultContent> m_content;
    QString m_userId;
};
