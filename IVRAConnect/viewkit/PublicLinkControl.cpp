// PublicLinkControl: the switch, the link row and the owner's saves.
#include "viewkit/PublicLinkControl.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "viewkit/ActionOutcome.h"
#include "viewkit/ErrorText.h"
#include "viewkit/LinkField.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"
#include "viewkit/ToggleSwitch.h"

PublicLinkControl::PublicLinkControl(std::optional<QString> path, const QString &what, WebURL webURL, Save onSave,
                                     QWidget *parent)
    : QWidget(parent), m_path(std::move(path)), m_webURL(std::move(webURL)), m_onSave(std::move(onSave))
{
    m_explanation = new QLabel(explanation(what), this);
    m_explanation->setWordWrap(true);
    m_explanation->setTextFormat(Qt::PlainText);
    m_explanation->setFont(Theme::font(Theme::TextStyle::callout));
    Shade::set(m_explanation, Shade::secondary);

    m_switch = new ToggleSwitch(QStringLiteral("Anyone with the link can view"), this);
    m_switch->setObjectName(QStringLiteral("publicSwitch"));
    // clicked() is not emitted by setChecked(), so refresh() can set the switch without starting a
    // save. Any flip made by the click itself is undone when save() calls refresh(), and the
    // switch then waits for the owner's new path.
    connect(m_switch, &QAbstractButton::clicked, this, [this] {
        if (m_path)
            start(false, false, QStringLiteral("Public link turned off. The old link no longer works."));
        else
            start(true, false, QStringLiteral("Public link turned on."));
    });

    m_messageText = new QLabel(this);
    m_messageText->setObjectName(QStringLiteral("message"));
    m_messageText->setFont(Theme::font(Theme::TextStyle::callout));
    m_messageText->setWordWrap(true);
    m_problemText = new ErrorText(QString(), this);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(m_explanation);
    stack->addWidget(m_switch, 0, Qt::AlignLeft);
    stack->addWidget(buildLinkRow());
    stack->addWidget(m_messageText);
    stack->addWidget(m_problemText);
    stack->addStretch(1);
    // A stack as tall as its content; extra room stays below it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    Shade::set(m_messageText, Shade::green);
    // Must come after all the widgets are built, since refresh() writes to the switch, the link
    // row, its field and button, and both texts.
    refresh();
}

// Called once by the constructor; sets m_linkRow, m_link, m_copy and m_reset. refresh() shows the
// row only while there is a path.
QWidget *PublicLinkControl::buildLinkRow()
{
    m_linkRow = new QWidget(this);
    auto *row = new QHBoxLayout(m_linkRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *field = new LinkField(QStringLiteral("Public link"), m_linkRow);
    field->setObjectName(QStringLiteral("link"));
    m_link = field;
    m_copy = new QPushButton(QStringLiteral("Copy"), m_linkRow);
    m_copy->setObjectName(QStringLiteral("copyLink"));
    // Inside a dialog, a focused auto-default button would become the one that Return presses, so
    // both buttons here opt out.
    m_copy->setAutoDefault(false);
    connect(m_copy, &QPushButton::clicked, this, &PublicLinkControl::copy);
    m_reset = new QPushButton(QStringLiteral("Reset link"), m_linkRow);
    m_reset->setObjectName(QStringLiteral("resetLink"));
    m_reset->setAutoDefault(false);
    connect(m_reset, &QPushButton::clicked, this,
            [this] { start(true, true, QStringLiteral("Link reset. The old one no longer works.")); });
    row->addWidget(field, 1, Qt::AlignVCenter);
    row->addWidget(m_copy, 0, Qt::AlignVCenter);
    row->addWidget(m_reset, 0, Qt::AlignVCenter);
    return m_linkRow;
}

// After construction m_path changes only here. save() leaves it alone, so without this call a
// successful save shows its message while the switch and the link stay as they were.
void PublicLinkControl::setPath(std::optional<QString> path)
{
    m_path = std::move(path);
    refresh();
}

QString PublicLinkControl::explanation(const QString &what)
{
    return QStringLiteral("Anyone with the link can view this %1 without signing in. They can\u2019t change it, comment, "
                          "or see its history or who it\u2019s shared with.")
        .arg(what);
}

QString PublicLinkControl::link() const
{
    // Calling an empty std::function throws, so a missing m_webURL counts as having no link.
    if (!m_path || !m_webURL)
        return {};
    // Full encoding turns spaces and non-ASCII characters of the path into percent sequences, so
    // the link stays in one piece when pasted.
    return m_webURL(*m_path).toString(QUrl::FullyEncoded);
}

void PublicLinkControl::copy()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(link());
    m_message = QStringLiteral("Link copied.");
    refresh();
}

// A QCoro task starts at once and is not cancelled when its handle is destroyed. save() has
// therefore already set m_busy when this returns, unless the owner's action finished without
// suspending.
void PublicLinkControl::start(bool enabled, bool regenerate, const QString &success)
{
    // Runs on; its outcome shows in the control's own state.
    QCoro::Task<> running = save(enabled, regenerate, success);
    Q_UNUSED(running);
}

// The success text is taken by value because the string that start() was given by reference may be
// gone when the coroutine resumes.
QCoro::Task<> PublicLinkControl::save(bool enabled, bool regenerate, QString success)
{
    // One save at a time: a call during a running save returns before it touches the message or
    // the problem of the first.
    if (m_busy)
        co_return;
    // The control may be deleted while the save is awaited. After the co_await no member may be
    // used until this guard has been checked.
    QPointer<PublicLinkControl> self(this);
    m_busy = true;
    m_message.reset();
    m_problem.reset();
    refresh();
    const ActionOutcome outcome = co_await outcomeOf(m_onSave, enabled, regenerate);
    if (!self)
        co_return;
    m_busy = false;
    if (outcome.done)
        m_message = success;
    m_problem = outcome.failure;
    refresh();
}

// Derives the visible parts from m_path, m_busy, m_message and m_problem, so code that changes one
// of them must end here. changed() goes out on every call, after the widgets are up to date, and a
// directly connected slot that calls setPath() re-enters this method.
void PublicLinkControl::refresh()
{
    m_switch->setChecked(m_path.has_value());
    m_switch->setEnabled(!m_busy);
    m_linkRow->setVisible(m_path.has_value());
    static_cast<LinkField *>(m_link)->setLink(link());
    m_reset->setEnabled(!m_busy);
    m_messageText->setText(m_message.value_or(QString()));
    m_messageText->setVisible(m_message.has_value());
    m_problemText->setText(m_problem.value_or(QString()));
    m_problemText->setVisible(m_problem.has_value());
    Q_EMIT changed();
}

// The labels hold colours computed from the earlier palette and must be recoloured from the new
// one. Shade::refresh() sets palettes on descendants only, not on this widget, so it does not
// trigger this branch again.
void PublicLinkControl::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
}
