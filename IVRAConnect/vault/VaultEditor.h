// VaultEditor: the form that writes a new vault item or changes an open one. It edits one secret
// in memory, offers a password generator, checks the authenticator key before anything leaves the
// form, and hands the finished secret to the save action its creator gives.
#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "vault/VaultSecret.h"

class ErrorText;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QToolButton;
class ProminentButton;
class ToggleSwitch;

class VaultEditor : public QWidget {
    Q_OBJECT

public:
    using Save = std::function<QCoro::Task<>(VaultSecret)>;  // may throw (APIError or other)

    VaultEditor(QString title, VaultSecret initial, Save save, std::function<void()> cancel,
                QWidget *parent = nullptr);

    static constexpr int shortestPassword = 12;
    static constexpr int longestPassword = 64;

    // The secret as the form holds it now.
    const VaultSecret &secret() const { return m_secret; }
    bool isBusy() const { return m_busy; }
    const std::optional<QString> &problem() const { return m_problem; }
    bool isGenerating() const { return m_generating; }

    // Whether a name counts as empty: nothing left once spaces and tabs (not line breaks) are cut
    // from both ends.
    static bool isBlankName(const QString &name);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildFields();
    QWidget *buildPasswordRow();
    QWidget *buildGenerator();
    QWidget *buildFooter();

    // Puts the secret into every field.
    void load(const VaultSecret &secret);
    void setShow(bool show);
    void setGenerating(bool generating);
    void draw();
    void usePassword();
    void setProblem(const std::optional<QString> &problem);
    void setBusy(bool busy);
    void updateSave();
    void startSave();
    QCoro::Task<> runSave(VaultSecret secret);

    const VaultSecret m_initial;
    const Save m_save;
    const std::function<void()> m_cancel;

    VaultSecret m_secret;
    bool m_show = false;
    bool m_generating = false;
    int m_length = 20;
    bool m_symbols = true;
    QString m_generated;
    std::optional<QString> m_problem;
    bool m_busy = false;
    bool m_loading = false;

    QLineEdit *m_name = nullptr;
    QLineEdit *m_folder = nullptr;
    QLineEdit *m_username = nullptr;
    QLineEdit *m_url = nullptr;
    QLineEdit *m_password = nullptr;
    QToolButton *m_eye = nullptr;
    QWidget *m_generator = nullptr;
    QLabel *m_generatedText = nullptr;
    QSlider *m_lengthSlider = nullptr;
    QLabel *m_lengthLabel = nullptr;
    ToggleSwitch *m_symbolsSwitch = nullptr;
    QLineEdit *m_totp = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    ErrorText *m_problemText = nullptr;
    ProminentButton *m_saveButton = nullptr;
};
