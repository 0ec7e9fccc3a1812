// AccountSettings: the "Account" tab: who is signed in and where, the choice of organization,
// the other stored accounts, adding an account and signing out, all through the session store.
#pragma once

#include <QCoroTask>
#include <QWidget>

#include "service/AccountRecords.h"
#include "settings/SettingsForm.h"

class ImageCache;
class SessionStore;

class AccountSettings : public SettingsForm {
    Q_OBJECT

public:
    static constexpr int minimumHeight = 240;

    AccountSettings(SessionStore *session, ImageCache *images, QWidget *parent = nullptr);

    // The organizations the picker offers: those in use, in the store's order.
    static QList<Organization> activeOrganizations(const QList<Organization> &organizations);

Q_SIGNALS:
    // The rows were built anew; the tab's height may have changed.
    void rebuilt();

private:
    void scheduleRebuild();
    void rebuild();
    void buildSignedIn(const User &user);
    QWidget *buildWho(const User &user);
    QWidget *buildOrganizationPicker(const QList<Organization> &active);
    // Waits for an operation of the store, which reports its own outcome.
    static QCoro::Task<> settle(QCoro::Task<> task);

    SessionStore *m_session;
    ImageCache *m_images;
    QWidget *m_content = nullptr;
    bool m_rebuildQueued = false;
};
