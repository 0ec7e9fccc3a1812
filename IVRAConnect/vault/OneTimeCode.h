// OneTimeCode: the row of an item's current one-time code, refreshed every second, with the
// seconds left in its period and a button that copies it.
#pragma once

#include <QDateTime>
#include <QWidget>
#include <functional>
#include <memory>

#include "vault/Totp.h"

class QLabel;
class QPushButton;
class Timers;

// Where the item view's time comes from; tests replace both.
struct VaultClock {
    Timers *timers = nullptr;        // the code's refresh and the check-mark resets; none: real time
    std::function<QDateTime()> now;  // none: the system clock
};

class OneTimeCode : public QWidget {
    Q_OBJECT

public:
    using Clock = VaultClock;

    static constexpr int urgentSeconds = 5;  // at or below this the code turns orange

    OneTimeCode(Totp totp, std::function<void(const QString &)> copy, Clock clock = {}, QWidget *parent = nullptr);
    ~OneTimeCode() override;

    // A code in two groups: the first ⌈n/2⌉ characters, a space, then the rest.
    static QString grouped(const QString &code);

    const Totp::Code &current() const { return m_current; }
    bool isUrgent() const { return m_current.remaining <= urgentSeconds; }
    bool isCopied() const { return m_copied; }

protected:
    void changeEvent(QEvent *event) override;

private:
    // Reads the code at the present time and schedules the next refresh a second later.
    void refresh();
    void recolor();
    void copyCode();
    void setCopied(bool copied);

    const Totp m_totp;
    const std::function<void(const QString &)> m_copy;
    std::unique_ptr<Timers> m_ownTimers;
    Timers *m_timers;
    std::function<QDateTime()> m_now;

    Totp::Code m_current;
    bool m_copied = false;

    QLabel *m_code;
    QWidget *m_progress;
    QPushButton *m_copyButton;
};
