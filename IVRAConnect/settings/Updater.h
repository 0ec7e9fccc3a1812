// Updater: tells the user when a newer version has been published. It reads the release record
// "latest.json" under the downloads location at start and every six hours, and on request; it
// never downloads anything itself: "Download" opens the website's download page.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <variant>

#include "service/JSON.h"
#include "service/Timers.h"

class HTTPTransport;
class QSettings;

// The release record "latest.json".
struct DesktopRelease {
    struct Installer {
        QString url;
        qint64 size = 0;
        QString sha256;

        static constexpr auto fields = JSON::fields(
            JSON::required("url", &Installer::url),
            JSON::required("size", &Installer::size),
            JSON::required("sha256", &Installer::sha256));
        friend bool operator==(const Installer &, const Installer &) = default;
    };

    QString version;
    QString releasedAt;  // as the publisher writes it; never interpreted
    std::optional<Installer> mac;      // this desktop's installer: nothing is offered without it
    std::optional<Installer> windows;  // read and not used

    static constexpr auto fields = JSON::fields(
        JSON::required("version", &DesktopRelease::version),
        JSON::required("releasedAt", &DesktopRelease::releasedAt),
        JSON::optional("mac", &DesktopRelease::mac),
        JSON::optional("windows", &DesktopRelease::windows));
    friend bool operator==(const DesktopRelease &, const DesktopRelease &) = default;
};

namespace Updates {

// Why no release could be had.
enum class Failure { offline, notPublished, unreadable };

// What one check came to.
struct Outcome {
    enum Kind { offer, problem, upToDate, quiet };
    Kind kind = quiet;
    QString text;  // the offered version, or the problem's message

    static Outcome offered(QString version) { return {offer, std::move(version)}; }
    static Outcome problemWith(QString message) { return {problem, std::move(message)}; }
    friend bool operator==(const Outcome &, const Outcome &) = default;
};

// The record from the body bytes; throws Failure::unreadable.
DesktopRelease parse(const QByteArray &body);
// Whether version `a` is newer than `b`: three numbers (a leading "v" dropped, missing ones 0),
// then a release beats its own pre-releases and pre-release tags compare with digit runs as
// numbers.
bool isNewer(const QString &a, const QString &b);
// The message of a failed manual check.
QString failureText(Failure failure);

} // namespace Updates

// Shows the checker's alerts; tests put a scripted one in.
class UpdateAlerts {
public:
    enum class Answer { first, second };

    struct Alert {
        QString title;
        QString text;
        QStringList buttons;  // empty: the single default button
        bool warning = false;
    };

    virtual ~UpdateAlerts() = default;
    // Shows the alert modally, the program brought to the front, until it is answered.
    virtual QCoro::Task<Answer> show(Alert alert) = 0;
    // Opens an address in the browser.
    virtual void open(const QUrl &url) = 0;
};

class Updater : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds interval {21600};
    static constexpr std::chrono::seconds timeout {20};

    // `defaults` keeps "updateLater" and must outlive the checker; `fetch` carries the request.
    Updater(QSettings *defaults, std::shared_ptr<HTTPTransport> fetch, std::shared_ptr<Timers> timers,
            std::shared_ptr<UpdateAlerts> alerts, QObject *parent = nullptr);
    ~Updater() override;

    // The program's checker, made on first use over the user settings; it goes with the
    // application object.
    static Updater *shared();

    // The running program's version from its information file; "1.0.0" when there is none.
    static QString currentVersion();

    // Checks at once and then every six hours; a second call does nothing.
    void start();
    // A manual check whose outcome only the alerts show.
    void checkNow();
    // One check: fetches the record, decides, shows the outcome and returns it.
    QCoro::Task<Updates::Outcome> check(bool manual);
    // The published release, or why there is none.
    QCoro::Task<std::variant<DesktopRelease, Updates::Failure>> release();

    bool started() const { return m_timer != 0; }
    // True while one of the checker's alerts is on screen.
    bool showing() const { return m_showing; }
    const QSet<QString> &offered() const { return m_offered; }

private:
    void schedule();
    QCoro::Task<> run(bool manual);
    QCoro::Task<> present(Updates::Outcome outcome);

    QSettings *m_defaults;
    std::shared_ptr<HTTPTransport> m_fetch;
    std::shared_ptr<Timers> m_timers;
    std::shared_ptr<UpdateAlerts> m_alerts;
    QSet<QString> m_offered;
    Timers::Id m_timer = 0;
    bool m_showing = false;
};
