// FinishSharing: the banner that lists the pending shares the user can finish now and finishes
// them all with one button.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class ErrorText;
class QPushButton;
class QVBoxLayout;
class VaultStore;
struct VaultPending;

class FinishSharing : public QWidget {
    Q_OBJECT

public:
    explicit FinishSharing(VaultStore &store, QWidget *parent = nullptr);

    const std::optional<QString> &problem() const { return m_problem; }
    bool busy() const { return m_busy; }
    // The lines of the ready shares, in the store's order.
    QStringList lines() const;

    // "<item> with <recipient> (can edit)" or "(can view)".
    static QString line(const QString &itemName, const VaultPending &pending);
    // The notice after `count` items were shared.
    static QString notice(int count);

    // "Finish sharing".
    void finish();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static QCoro::Task<> finishTask(QPointer<FinishSharing> self, QPointer<VaultStore> store);
    void showShares();
    void refresh();

    VaultStore &m_store;
    std::optional<QString> m_problem;
    bool m_busy = false;

    QVBoxLayout *m_lines;
    ErrorText *m_problemText;
    QPushButton *m_finish;
};
