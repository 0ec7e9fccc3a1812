// PublicLinkControl: turns a public, read-only link to a thing on or off, shows it, copies it and
// resets it, all through the owner's save action. The switch follows the owner's `path` only.
#pragma once

#include <QCoroTask>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class ErrorText;
class QLabel;
class QLineEdit;
class QPushButton;
class ToggleSwitch;

class PublicLinkControl : public QWidget {
    Q_OBJECT

public:
    using WebURL = std::function<QUrl(const QString &path)>;
    using Save = std::function<QCoro::Task<>(bool enabled, bool regenerate)>;

    PublicLinkControl(std::optional<QString> path, const QString &what, WebURL webURL, Save onSave,
                      QWidget *parent = nullptr);

    const std::optional<QString> &path() const { return m_path; }
    // The owner passes the link's new path (or none) after a save.
    void setPath(std::optional<QString> path);
    bool busy() const { return m_busy; }
    const std::optional<QString> &message() const { return m_message; }
    const std::optional<QString> &problem() const { return m_problem; }

    // The text above the switch, with the noun of the shared thing set in.
    static QString explanation(const QString &what);
    // The absolute text of the link while it is on; empty while it is off.
    QString link() const;

    // Puts the link on the clipboard and says so; the problem, if any, stays.
    void copy();

Q_SIGNALS:
    // Any of the state above changed.
    void changed();

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildLinkRow();
    // Runs one save of the owner with the two flags, showing `success` when it succeeds.
    QCoro::Task<> save(bool enabled, bool regenerate, QString success);
    void start(bool enabled, bool regenerate, const QString &success);
    void refresh();

    std::optional<QString> m_path;
    WebURL m_webURL;
    Save m_onSave;
    bool m_busy = false;
    std::optional<QString> m_message;
    std::optional<QString> m_problem;

    QLabel *m_explanation;
    ToggleSwitch *m_switch;
    QWidget *m_linkRow;
    QLineEdit *m_link;
    QPushButton *m_copy;
    QPushButton *m_reset;
    QLabel *m_messageText;
    ErrorText *m_problemText;
};
