/*
 * Moves one vault between its phases and decides when an open one must shut. An application-wide
 * event filter refreshes a timestamp that a repeating timer compares with the idle limit; that
 * timer, the screen-lock watcher and the quit signal all end in lock(). The coroutines setup,
 * unlock and changePassword copy what they need, hand the key work to VaultWork and apply the
 * result to the members once they resume. The store may be destroyed or locked while they are
 * suspended, so they test a QPointer afterwards, and setup and unlock also compare a saved lock
 * count. Unlocking needs a profile, which start() or setup() must have supplied first.
 */
#include "vault/VaultStore.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include "service/APIClient.h"
#include "service/Endpoint.h"
#include "service/Timers.h"
#include "service/VaultRequests.h"
#include "vault/VaultScreenLock.h"
#include "vault/VaultWork.h"

namespace {

// A modifier pressed alone is not activity: holding Shift leaves the idle time running, while
// Shift+A counts through the press of A.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

// Only differences between two readings mean anything. A steady clock does not follow changes of
// the system time, so resetting the date neither locks the vault nor keeps it open.
std::chrono::milliseconds steadyNow()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace

VaultStore::VaultStore(APIClient &api, QString me, QObject *parent) : VaultStore(api, std::move(me), Options(), parent)
{
}

// The timers must be chosen before watch(), which arms the first idle check through m_timers.
// Timers passed in the options stay the caller's and must outlive the store, because close() still
// cancels on them.
VaultStore::VaultStore(APIClient &api, QString me, Options options, QObject *parent)
    : QObject(parent), m_api(api), m_me(std::move(me)), m_options(std::move(options))
{
    if (m_options.timers) {
        m_timers = m_options.timers;
    } else {
        m_ownTimers = std::make_unique<SystemTimers>();
        m_timers = m_ownTimers.get();
    }
    m_lastActive = now();
    watch();
}

VaultStore::~VaultStore()
{
    // The key and the decrypted items go with the store; a pending idle check is dropped.
    close();
}

void VaultStore::watch()
{
    m_watching = true;
    // Without an application object there is no input filter and no quit signal; the idle check
    // and the screen lock still work.
    if (QCoreApplication *application = QCoreApplication::instance()) {
        application->installEventFilter(this);
        m_quitting = connect(application, &QCoreApplication::aboutToQuit, this, &VaultStore::lock);
    }
    const QDBusConnection sessionBus = m_options.sessionBus.value_or(QDBusConnection::sessionBus());
    const QDBusConnection systemBus = m_options.systemBus.value_or(QDBusConnection::systemBus());
    const QString loginSession = m_options.loginSession.value_or(qEnvironmentVariable("XDG_SESSION_ID"));
    m_screenLock = std::make_unique<VaultScreenLock>(sessionBus, systemBus, loginSession);
    connect(m_screenLock.get(), &VaultScreenLock::locked, this, &VaultStore::lock);
    scheduleIdleCheck();
}

// lock() stands before the guard, so each call drops the secrets, while the watching is taken down
// only once. This lets the destructor run it again after the owner already closed the store.
void VaultStore::close()
{
    lock();
    if (!m_watching)
        return;
    m_watching = false;
    m_timers->cancel(m_idleTimer);
    m_idleTimer = 0;
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
    disconnect(m_quitting);
    m_screenLock.reset();
}

std::chrono::milliseconds VaultStore::now() const
{
    return m_options.clock ? m_options.clock() : steadyNow();
}

void VaultStore::touch()
{
    m_lastActive = now();
}

// Arms one check; checkIdle arms the next, and m_idleTimer keeps the newest id for close() to
// cancel. The callback holds a QPointer because timers from the options can outlive the store.
void VaultStore::scheduleIdleCheck()
{
    const QPointer<VaultStore> self(this);
    m_idleTimer = m_timers->after(idleCheckInterval, [self] {
        if (self)
            self->checkIdle();
    });
}

// The comparison is strict and runs every 15 s: with the last input at 0 s, the check at 600 s
// leaves the vault open and the one at 615 s locks it. Checks go on in every phase, so opening the
// vault need not start them. After close() the first test keeps a late callback from arming
// another.
void VaultStore::checkIdle()
{
    if (!m_watching)
        return;
    if (m_phase == Phase::open && now() - m_lastActive > idleLimit)
        lock();
    scheduleIdleCheck();
}

// Only observes: the base class's answer is returned, so the event still reaches its target. Mouse
// movement is not counted. An event seen twice on its way through the widgets does no harm, as it
// just sets the timestamp again.
bool VaultStore::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const Qt::MouseButton button = static_cast<QMouseEvent *>(event)->button();
        if (button == Qt::LeftButton || button == Qt::RightButton)
            touch();
        break;
    }
    case QEvent::KeyPress:
        if (!isModifierKey(static_cast<QKeyEvent *>(event)->key()))
            touch();
        break;
    case QEvent::Wheel:
        touch();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// This setter and those below store first and emit second, so a slot reads the new value. An equal
// value emits nothing.
void VaultStore::setNotice(const std::optional<QString> &notice)
{
    if (m_notice == notice)
        return;
    m_notice = notice;
    Q_EMIT noticeChanged();
}

void VaultStore::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void VaultStore::setProfile(const std::optional<VaultCrypto::Profile> &profile)
{
    if (m_profile == profile)
        return;
    m_profile = profile;
    Q_EMIT profileChanged();
}

// The callers catch by reference, which keeps the real type for the cast: an APIError gives its
// own message, anything else its what() text.
void VaultStore::setProblem(const std::exception &failure)
{
    const auto *api = dynamic_cast<const APIError *>(&failure);
    const QString text = api ? api->message : QString::fromUtf8(failure.what());
    if (m_problem == text)
        return;
    m_problem = text;
    Q_EMIT problemChanged();
}

// The key goes first, so a slot that answers one of these signals by calling load() finds no key
// and nothing is fetched.
void VaultStore::forget()
{
    m_privateKey = VaultCrypto::PrivateKey();
    if (m_items) {
        m_items.reset();
        Q_EMIT itemsChanged();
    }
    if (!m_broken.isEmpty()) {
        m_broken.clear();
        Q_EMIT brokenChanged();
    }
    if (!m_ready.isEmpty()) {
        m_ready.clear();
        Q_EMIT readyChanged();
    }
}

// The count rises in every phase, since a set-up or unlock may be under way while the phase is not
// yet open. If unlock saved 3 and the screen locks, the count is 4 and the opened key is
// discarded.
void VaultStore::lock()
{
    ++m_locks;
    forget();
    if (m_phase == Phase::open)
        setPhase(Phase::locked);
}

// Every co_await below stands in a statement of its own, its work or request made beforehand and its
// result taken after: g++ 12 may destroy an argument passed by value within an awaiting
// full-expression twice (a request moved into `call` is empty by then, which survives it).

QCoro::Task<> VaultStore::start()
{
    const QPointer<VaultStore> self(this);
    try {
        Endpoint request = VaultRequests::profile();
        const auto profile = co_await call<std::optional<VaultCrypto::Profile>>(m_api, std::move(request));
        if (!self)
            co_return;
        // A vault that was open when the profile came back is locked with it: a locked phase
        // never keeps the key or the decrypted items.
        forget();
        // The profile is set before the phase, so a phaseChanged slot finds the profile that
        // belongs to the new phase.
        setProfile(profile);
        setPhase(profile ? Phase::locked : Phase::setup);
    } catch (const RequestCancelled &) {
    } catch (const std::exception &failure) {
        // The phase is left alone: a failed first read stays in loading. A cancelled request
        // leaves no problem text either.
        if (self)
            setProblem(failure);
    }
}

QCoro::Task<> VaultStore::setup(QString password)
{
    const QPointer<VaultStore> self(this);
    const quint64 locks = m_locks;
    const qint64 iterations = m_options.iterations;
    // The work gets copies and never the store itself, which may be gone before it ends.
    auto work = VaultWork::start([password, iterations] { return VaultCrypto::createKeys(password, iterations); });
    auto outcome = co_await work;
    if (!self)
        throw RequestCancelled();
    const VaultCrypto::NewKeys made = VaultWork::take(std::move(outcome));
    const VaultCrypto::SetupKeys &keys = made.keys;
    Endpoint request = VaultRequests::setup(keys.salt, keys.iterations, keys.publicKey, keys.encryptedPrivateKey,
                                            keys.privateKeyIv, keys.verifier);
    const auto profile = co_await call<VaultCrypto::Profile>(m_api, std::move(request));
    if (!self)
        throw RequestCancelled();
    setProfile(profile);
    // The vault exists now; a lock that came meanwhile (the screen locked) keeps it shut.
    if (locks != m_locks) {
        // lock() moves only an open vault to locked, so the step from setup to locked has to be
        // made here.
        setPhase(Phase::locked);
        co_return;
    }
    m_privateKey = made.privateKey;
    // Restarts the idle time, because the last input may lie far back after the key work and the
    // request. The key and the empty list are in place before the phase says open.
    touch();
    m_items = QList<OpenVaultItem>();
    Q_EMIT itemsChanged();
    setPhase(Phase::open);
}

QCoro::Task<> VaultStore::unlock(QString password)
{
    if (!m_profile)
        co_return;
    const QPointer<VaultStore> self(this);
    const quint64 locks = m_locks;
    // A copy, since m_profile may be replaced while the key is being derived.
    const VaultCrypto::Profile profile = *m_profile;
    auto work = VaultWork::start([profile, password] {
        VaultCrypto::OpenedKey opened = VaultCrypto::openPrivateKeyBytes(profile, password);
        VaultCrypto::PrivateKey privateKey = VaultCrypto::privateKey(opened.pkcs8);
        opened.pkcs8.fill('\0');
        return privateKey;
    });
    auto outcome = co_await work;
    if (!self)
        throw RequestCancelled();
    // Taken before the lock counts are compared, so a wrong password is reported even when the
    // screen locked meanwhile.
    VaultCrypto::PrivateKey key = VaultWork::take(std::move(outcome));
    // The screen locked while the key was being opened: it stays locked.
    if (locks != m_locks)
        co_return;
    m_privateKey = std::move(key);
    touch();
    setPhase(Phase::open);
    // The key must be set by now, or load() would return at once. A failed load leaves the vault
    // open and fills the problem text.
    co_await load();
}

// Works on the profile alone, so the vault may be open or locked. The key pair stays the same and
// only its seal changes; the wrapped item keys therefore stay valid and no item is encrypted
// again.
QCoro::Task<> VaultStore::changePassword(QString oldPassword, QString newPassword)
{
    if (!m_profile)
        co_return;
    const QPointer<VaultStore> self(this);
    const VaultCrypto::Profile profile = *m_profile;
    auto work = VaultWork::start([profile, oldPassword, newPassword] {
        VaultCrypto::OpenedKey opened = VaultCrypto::openPrivateKeyBytes(profile, oldPassword);
        // Keeps the round count of the existing profile, not the one in the options: a vault made
        // with 600,000 rounds keeps 600,000.
        const VaultCrypto::SealedKey sealed = VaultCrypto::seal(opened.pkcs8, newPassword, profile.iterations);
        opened.pkcs8.fill('\0');
        return VaultCrypto::PasswordChange {sealed.keys.salt, sealed.keys.iterations, sealed.keys.encryptedPrivateKey,
                                            sealed.keys.privateKeyIv, sealed.verifier, opened.verifier};
    });
    auto outcome = co_await work;
    if (!self)
        throw RequestCancelled();
    const VaultCrypto::PasswordChange change = VaultWork::take(std::move(outcome));
    Endpoint request = VaultRequests::changePassword(change.salt, change.iterations, change.encryptedPrivateKey,
                                                     change.privateKeyIv, change.verifier, change.currentVerifier);
    const auto reply = co_await call<std::optional<VaultCrypto::Profile>>(m_api, std::move(request));
    if (!self)
        throw RequestCancelled();
    // A null reply still means the server took the change: what it holds now is what was sent.
    setProfile(reply.value_or(VaultCrypto::Profile {change.salt, change.iterations, profile.publicKey,
                                                    change.encryptedPrivateKey, change.privateKeyIv}));
}
