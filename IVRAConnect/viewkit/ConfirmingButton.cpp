// ConfirmingButton: the confirmation and the start of the action.
#include "viewkit/ConfirmingButton.h"

#include <QMessageBox>

#include "viewkit/ConfirmationBox.h"
#include "viewkit/Theme.h"

ConfirmingButton::ConfirmingButton(const QString &title, QString question, QString message, QString confirm,
                                   Action action, QWidget *parent)
    : QPushButton(title, parent), m_question(std::move(question)), m_message(std::move(message)),
      m_confirm(std::move(confirm)), m_action(std::move(action))
{
    recolor();
    connect(this, &QPushButton::clicked, this, &ConfirmingButton::ask);
}

void ConfirmingButton::recolor()
{
    const QColor red = Theme::destructiveText(palette());
    if (palette().color(QPalette::ButtonText) == red)
        return;
    // Only the text colour is the button's own; the rest follows the window's scheme.
    QPalette colors;
    colors.setColor(QPalette::ButtonText, red);
    setPalette(colors);
}

void ConfirmingButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    // A switch between light and dark keeps the red readable.
    if (event->type() == QEvent::PaletteChange)
        recolor();
}

void ConfirmingButton::ask()
{
    if (isAsking())
        return;
    auto *box = new ConfirmationBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setText(m_question);
    box->setInformativeText(m_message);
    QPushButton *confirm = box->addDestructiveButton(m_confirm);
    QPushButton *cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Return never confirms a destructive step by accident.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    connect(box, &QMessageBox::buttonClicked, this, [this, confirm](QAbstractButton *button) {
        if (button != confirm || !m_action)
            return;
        // Started and left running; its owner reports the outcome through its own state.
        QCoro::Task<> running = m_action();
        Q_UNUSED(running);
    });
    m_confirmation = box;
    box->open();
}
