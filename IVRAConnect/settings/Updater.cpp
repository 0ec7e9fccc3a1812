// Updater: the release record, version comparison, the schedule and the alerts.
#include "settings/Updater.h"

#include <QApplication>
#include <QCoroSignal>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>

#include "service/Config.h"
#include "service/HTTPTransport.h"
#include "service/URLSessionTransport.h"
#include "viewkit/ExternalLinks.h"

namespace {

const QString laterKey = QStringLiteral("updateLater");

// A version broken into its numbers and its pre-release tag.
struct VersionParts {
    QList<qint64> numbers;
    std::optional<QString> tag;
};

// Accepts more than parse() does, because the running version passes through here too: "v1.2"
// gives 1, 2, 0, and "1.x.3-rc" gives 1, 0, 3 with the tag "rc".
VersionParts versionParts(QString text)
{
    if (text.startsWith(QLatin1Char('v')))
        text.remove(0, 1);
    VersionParts parts;
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    const QString core = dash < 0 ? text : text.left(dash);
    if (dash >= 0 && dash + 1 < text.size())
        parts.tag = text.mid(dash + 1);
    for (const QString &piece : core.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 number = piece.toLongLong(&ok, 10);
        parts.numbers << (ok ? number : 0);
    }
    // isNewer() relies on at least three numbers here: the padding makes "1.2" and "1.2.0" equal.
    // Longer versions keep their extra numbers.
    while (parts.numbers.size() < 3)
        parts.numbers << 0;
    return parts;
}

// Compares texts character by character, runs of ASCII digits by their numeric value.
int compareNumeric(const QString &a, const QString &b)
{
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        // Two digit runs are compared as whole numbers, so "beta.10" ranks above "beta.9"; a digit
        // facing a non-digit falls through to the plain character comparison below.
        if (isDigit(a[i]) && isDigit(b[j])) {
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < a.size() && isDigit(a[endA]))
                ++endA;
            while (endB < b.size() && isDigit(b[endB]))
                ++endB;
            // Leading zeros carry no value.
            QStringView runA = QStringView(a).mid(i, endA - i);
            QStringView runB = QStringView(b).mid(j, endB - j);
            while (runA.size() > 1 && runA.front() == QLatin1Char('0'))
                runA = runA.mid(1);
            while (runB.size() > 1 && runB.front() == QLatin1Char('0'))
                runB = runB.mid(1);
            // With the leading zeros gone, the longer run is the larger number, and runs of equal
            // length order as text. Nothing is converted to an integer, so a long run can't
            // overflow.
            if (runA.size() != runB.size())
                return runA.size() < runB.size() ? -1 : 1;
            if (const int order = runA.compare(runB); order != 0)
                return order < 0 ? -1 : 1;
            // Equal values may differ in length, as "007" and "7" do, so each side skips its own
            // run.
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j])
            return a[i].unicode() < b[j].unicode() ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

QUrl appending(QUrl url, const QString &component)
{
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + component);
    return url;
}

// The program's own alerts: message boxes over whatever window is active.
class MessageBoxAlerts final : public UpdateAlerts {
public:
    // showBox() is static and takes the alert by value, so the coroutine keeps its own copy and a
    // waiting box doesn't depend on this object.
    QCoro::Task<Answer> show(Alert alert) override { return showBox(std::move(alert)); }
    void open(const QUrl &url) override { ExternalLinks::open(url); }

private:
    static QCoro::Task<Answer> showBox(Alert alert)
    {
        // The box deletes itself on closing, so it is reached through a QPointer, which turns null
        // once it is gone.
        QPointer<QMessageBox> box = new QMessageBox(alert.warning ? QMessageBox::Warning : QMessageBox::Information,
                                                    alert.title, alert.text);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::ApplicationModal);
        box->setObjectName(QStringLiteral("updateAlert"));
        QAbstractButton *first = nullptr;
        if (alert.buttons.isEmpty()) {
            first = box->addButton(QMessageBox::Ok);
        } else {
            // The first button has to be the accepting one, since the answer is found by comparing
            // the clicked button with it.
            first = box->addButton(alert.buttons.value(0), QMessageBox::AcceptRole);
            for (qsizetype i = 1; i < alert.buttons.size(); ++i)
                box->addButton(alert.buttons[i], QMessageBox::RejectRole);
        }
        box->setDefaultButton(qobject_cast<QPushButton *>(first));
        box->show();
        box->raise();
        box->activateWindow();
        QPointer<QAbstractButton> firstButton = first;
        co_await qCoro(box.data(), &QMessageBox::finished);
        // Closing the box without a button counts as the second answer.
        const bool chosen = box && firstButton && box->clickedButton() == firstButton;
        co_return chosen ? Answer::first : Answer::second;
    }
};

} // namespace

namespace Updates {

DesktopRelease parse(const QByteArray &body)
{
    // Stricter than versionParts(): "1.2" and "v1.2.3" are refused, while "1.2.3-beta.1" passes.
    // The pattern is built once and kept between calls.
    static const QRegularExpression pattern(QStringLiteral("^[0-9]+\\.[0-9]+\\.[0-9]+(-[0-9A-Za-z.-]+)?$"));
    DesktopRelease release;
    try {
        release = JSON::decode<DesktopRelease>(body);
    } catch (const DecodeError &) {
        throw Failure::unreadable;
    }
    if (!pattern.match(release.version).hasMatch())
        throw Failure::unreadable;
    return release;
}

bool isNewer(const QString &a, const QString &b)
{
    const VersionParts left = versionParts(a);
    const VersionParts right = versionParts(b);
    const qsizetype compared = std::min(left.numbers.size(), right.numbers.size());
    for (qsizetype i = 0; i < compared; ++i)
        if (left.numbers[i] != right.numbers[i])
            return left.numbers[i] > right.numbers[i];
    if (left.tag && right.tag)
        return compareNumeric(*left.tag, *right.tag) > 0;
    // A release is newer than its own pre-releases.
    return !left.tag && right.tag;
}

QString failureText(Failure failure)
{
    switch (failure) {
    case Failure::offline:
        return QStringLiteral("IVRA Connect couldn't check for updates. Check your connection and try again.");
    case Failure::notPublished:
        return QStringLiteral("No version of IVRA Connect has been published for download yet.");
    case Failure::unreadable:
        return QStringLiteral("The update information couldn't be read. Try again later.");
    }
    return {};
}

} // namespace Updates

Updater::Updater(QSettings *defaults, std::shared_ptr<HTTPTransport> fetch, std::shared_ptr<Timers> timers,
                 std::shared_ptr<UpdateAlerts> alerts, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_fetch(std::move(fetch)), m_timers(std::move(timers)),
      m_alerts(std::move(alerts))
{
}

Updater::~Updater()
{
    // The pending callback holds a bare pointer to this object, so it must be cancelled before the
    // object goes.
    if (m_timer)
        m_timers->cancel(m_timer);
}

Updater *Updater::shared()
{
    static QPointer<Updater> instance;
    if (!instance) {
        auto *defaults = new QSettings();
        instance = new Updater(defaults, std::make_shared<URLSessionTransport>(), std::make_shared<SystemTimers>(),
                               std::make_shared<MessageBoxAlerts>(), qApp);
        // The settings must exist before the constructor runs and become a child only afterwards.
        // Children are deleted in the QObject base destructor, after ~Updater() has run, so the
        // settings outlive the checker's own members.
        defaults->setParent(instance);
    }
    return instance;
}

QString Updater::currentVersion()
{
    return Config::infoText(Config::info(), QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.0.0"));
}

void Updater::start()
{
    if (m_timer)
        return;
    schedule();
    run(false);
}

void Updater::schedule()
{
    // Each firing arms the next timer before it starts its check, so the schedule doesn't depend
    // on how the check ends, and m_timer holds the id that the destructor has to cancel.
    m_timer = m_timers->after(interval, [this] {
        schedule();
        run(false);
    });
}

void Updater::checkNow()
{
    run(true);
}

// Callers drop the returned task. A QCoro task starts at once and carries on without its handle,
// so start(), the timer and checkNow() return without waiting for the outcome.
QCoro::Task<> Updater::run(bool manual)
{
    co_await check(manual);
}

QCoro::Task<std::variant<DesktopRelease, Updates::Failure>> Updater::release()
{
    HTTPRequest request;
    request.url = appending(Config::downloadsURL(), QStringLiteral("latest.json"));
    request.headers = {{"Cache-Control", "no-cache"}};
    request.timeout = timeout;
    // The transport stays while its request runs, even if this checker goes meanwhile.
    const std::shared_ptr<HTTPTransport> fetch = m_fetch;
    HTTPReply reply;
    try {
        reply = co_await fetch->send(std::move(request));
    } catch (const Updates::Failure &failure) {
        co_return failure;
    } catch (...) {
        co_return Updates::Failure::offline;
    }
    // 403 and 404 are both taken to mean that there is no record yet; any other status outside 200
    // to 299, such as 301 or 500, is reported as offline.
    if (reply.status == 403 || reply.status == 404)
        co_return Updates::Failure::notPublished;
    if (reply.status < 200 || reply.status > 299)
        co_return Updates::Failure::offline;
    try {
        co_return Updates::parse(reply.body);
    } catch (const Updates::Failure &failure) {
        co_return failure;
    }
}

QCoro::Task<Updates::Outcome> Updater::check(bool manual)
{
    using Updates::Outcome;
    if (!manual && m_showing)
        co_return Outcome();

    // The checker may be destroyed during the wait, so this guard must be tested before a member
    // is touched again.
    QPointer<Updater> self(this);
    const std::variant<DesktopRelease, Updates::Failure> got = co_await release();
    if (!self)
        co_return Outcome();
    // Read after the wait, so a choice stored while the request ran still counts.
    const QVariant later = m_defaults->value(laterKey);

    Outcome outcome;
    if (const auto *failure = std::get_if<Updates::Failure>(&got)) {
        if (manual)
            outcome = Outcome::problemWith(Updates::failureText(*failure));
    } else {
        const DesktopRelease &found = std::get<DesktopRelease>(got);
        // A record without a mac installer is handled as no update, however high its version.
        if (!found.mac || !Updates::isNewer(found.version, currentVersion())) {
            if (manual)
                outcome = Outcome {Outcome::upToDate, {}};
        } else if (manual) {
            // A manual check offers the version even if it was put off or shown before; recording
            // it keeps later automatic checks in this run from offering it again.
            m_offered.insert(found.version);
            outcome = Outcome::offered(found.version);
        } else if ((later.typeId() == QMetaType::QString && later.toString() == found.version)
                   || m_offered.contains(found.version)) {
            // Offered already in this run, or put off by the user.
        } else {
            // Recorded before the alert opens, so an automatic check that finishes meanwhile stays
            // quiet about this version. Putting off 2.1.0 doesn't silence 2.1.1, because only the
            // exact version text matches.
            m_offered.insert(found.version);
            outcome = Outcome::offered(found.version);
        }
    }
    // Only the local outcome is used after this wait, as the checker may be gone by then.
    co_await present(outcome);
    co_return outcome;
}

QCoro::Task<> Updater::present(Updates::Outcome outcome)
{
    using Updates::Outcome;
    if (outcome.kind == Outcome::quiet)
        co_return;
    const QString name = Config::appName();
    const QString current = currentVersion();
    UpdateAlerts::Alert alert;
    switch (outcome.kind) {
    case Outcome::offer:
        // Both values go in with one arg() call, so a percent sequence inside the name isn't
        // replaced by the version.
        alert.title = QStringLiteral("%1 %2 is available").arg(name, outcome.text);
        alert.text = QStringLiteral("You have %1. Download the new version from the IVRA website, then replace "
                                    "the app in your applications.")
                         .arg(current);
        alert.buttons = {QStringLiteral("Download"), QStringLiteral("Later")};
        break;
    case Outcome::problem:
        alert.title = QStringLiteral("Couldn't check for updates");
        alert.text = outcome.text;
        alert.warning = true;
        break;
    case Outcome::upToDate:
        alert.title = QStringLiteral("You're up to date");
        alert.text = QStringLiteral("%1 %2 is the newest version.").arg(name, current);
        break;
    case Outcome::quiet:
        co_return;
    }

    QPointer<Updater> self(this);
    // The alerts outlive this checker's own wait.
    const std::shared_ptr<UpdateAlerts> alerts = m_alerts;
    m_showing = true;
    const UpdateAlerts::Answer answer = co_await alerts->show(std::move(alert));
    if (!self)
        co_return;
    m_showing = false;
    if (outcome.kind != Outcome::offer)
        co_return;
    // Any answer but the first, closing the box included, lands in the else branch and stores the
    // version, so automatic checks skip it in later runs too.
    if (answer == UpdateAlerts::Answer::first)
        alerts->open(appending(Config::websiteURL(), QStringLiteral("download")));
    else
        m_defaults->setValue(laterKey, outcome.text);
}
