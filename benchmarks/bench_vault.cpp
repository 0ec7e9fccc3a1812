// The vault's key derivation and unlocking. First PBKDF2-HMAC-SHA256 at 600,000 rounds through
// VaultCrypto::masterKey beside OpenSSL's own PKCS5_PBKDF2_HMAC with the same password, salt and
// length; the run fails when the two keys differ. Then a store unlocks a vault of 500 items (the
// derivation, the private key opened, the items read from a fake server that answers at once and
// every item decrypted), timed from the call to the opened items, while a timer on the GUI thread
// measures the longest time it went without a turn of the event loop. The run fails when the
// opened items' checksum differs from the one of the secrets sealed.
//   cmake --build build --target bench_vault && build/benchmarks/bench_vault [--runs N]
#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <openssl/evp.h>

#include "vault/VaultRig.h"

namespace {

using namespace VaultTests;

constexpr qint64 rounds = 600000;
constexpr int itemCount = 500;

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

QByteArray opensslKey(const QByteArray &password, const QByteArray &salt)
{
    QByteArray key(32, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), int(rounds), EVP_sha256(), int(key.size()),
                          reinterpret_cast<unsigned char *>(key.data()))
        != 1)
        qFatal("PKCS5_PBKDF2_HMAC failed");
    return key;
}

VaultSecret benchSecret(int i)
{
    VaultSecret secret;
    secret.name = QStringLiteral("Account %1").arg(i, 3, 10, QLatin1Char('0'));
    secret.username = QStringLiteral("user%1@example.com").arg(i);
    secret.password = QStringLiteral("pw-%1-%2").arg(i).arg(i * 7919);
    secret.url = QStringLiteral("https://site%1.example.com").arg(i);
    secret.notes = QStringLiteral("Recovery codes kept offline. ").repeated(1 + i % 4);
    secret.folder = i % 3 == 0 ? QStringLiteral("Work") : QString();
    return secret;
}

QByteArray checksum(QList<VaultSecret> secrets)
{
    std::sort(secrets.begin(), secrets.end(), [](const VaultSecret &a, const VaultSecret &b) { return a.name < b.name; });
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const VaultSecret &secret : secrets)
        hash.addData(secret.json());
    return hash.result().toHex().left(16);
}

void derivation(int runs, QTextStream &out)
{
    const QString password = QStringLiteral("correct horse battery staple");
    const QByteArray salt = VaultCrypto::random(16);
    QList<double> ours;
    QList<double> theirs;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        const VaultCrypto::MasterKey key = VaultCrypto::masterKey(password, salt, rounds);
        ours.append(clock.nsecsElapsed() / 1e6);
        clock.restart();
        const QByteArray reference = opensslKey(password.toUtf8(), salt);
        theirs.append(clock.nsecsElapsed() / 1e6);
        if (key.key != reference)
            qFatal("the derived keys differ");
    }
    const double a = median(ours);
    const double b = median(theirs);
    out << QStringLiteral("PBKDF2-HMAC-SHA256, %1 rounds, median of %2: VaultCrypto %3 ms, OpenSSL %4 ms (%5%)\n")
               .arg(rounds)
               .arg(runs)
               .arg(a, 0, 'f', 1)
               .arg(b, 0, 'f', 1)
               .arg((a / b - 1) * 100, 0, 'f', 1);
}

void unlocking(int runs, QTextStream &out)
{
    const QString password = QStringLiteral("a sentence long enough to be a master password");
    const VaultCrypto::NewKeys keys = VaultCrypto::createKeys(password, rounds);
    const VaultCrypto::Profile profile {keys.keys.salt, keys.keys.iterations, keys.keys.publicKey,
                                        keys.keys.encryptedPrivateKey, keys.keys.privateKeyIv};
    QJsonArray items;
    QList<VaultSecret> sealed;
    for (int i = 0; i < itemCount; ++i) {
        sealed.append(benchSecret(i));
        QJsonObject item = itemJson(QStringLiteral("item-%1").arg(i), sealed.last(), keys.keys.publicKey);
        items.append(item);
    }
    const QByteArray expected = checksum(sealed);

    QList<double> times;
    QList<double> stalls;
    for (int run = 0; run < runs; ++run) {
        StoreRig rig;
        rig.server.profile = profileJson(profile);
        rig.server.items = items;
        TestSupport::awaitTask(rig->start());
        if (rig->phase() != VaultStore::Phase::locked)
            qFatal("the store did not reach the locked phase");

        // The longest time between two turns of the GUI thread's event loop while unlocking.
        QElapsedTimer sinceTurn;
        qint64 longest = 0;
        QTimer beat;
        beat.setInterval(1);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceTurn.nsecsElapsed());
            sinceTurn.restart();
        });
        QElapsedTimer clock;
        sinceTurn.start();
        beat.start();
        clock.start();
        TestSupport::awaitTask(rig->unlock(password));
        if (!rig->items())
            QTest::qWaitFor([&] { return rig->items().has_value(); }, 60000);
        const double elapsed = clock.nsecsElapsed() / 1e6;
        longest = std::max(longest, sinceTurn.nsecsElapsed());
        beat.stop();

        QList<VaultSecret> opened;
        for (const OpenVaultItem &item : rig->items().value_or(QList<OpenVaultItem>()))
            opened.append(item.secret);
        if (opened.size() != itemCount || !rig->broken().isEmpty() || checksum(opened) != expected)
            qFatal("the opened items differ from the sealed ones");
        times.append(elapsed);
        stalls.append(longest / 1e6);
    }
    out << QStringLiteral("Unlock and load %1 items, median of %2: %3 ms; longest GUI-thread stall: median %4 ms, "
                          "worst %5 ms; checksum %6\n")
               .arg(itemCount)
               .arg(runs)
               .arg(median(times), 0, 'f', 1)
               .arg(median(stalls), 0, 'f', 1)
               .arg(*std::max_element(stalls.cbegin(), stalls.cend()), 0, 'f', 1)
               .arg(QString::fromLatin1(expected));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    int runs = 5;
    const QStringList arguments = application.arguments();
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--runs")); at >= 0 && at + 1 < arguments.size())
        runs = std::max(1, arguments.at(at + 1).toInt());
    QTextStream out(stdout);
    derivation(runs, out);
    out.flush();
    unlocking(runs, out);
    return 0;
}
