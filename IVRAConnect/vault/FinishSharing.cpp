/*
 * Shows which pending shares can be completed now and completes them with one press. The list is
 * rebuilt from the store at each readyChanged signal, while the button and the error text follow
 * m_busy and m_problem through refresh(). finish() marks the banner busy and starts finishTask(),
 * which awaits the store, leaves a notice there on success and keeps the error text for the banner
 * on failure.
 */
#include "vault/FinishSharing.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "vault/VaultStore.h"
#include "viewkit/ErrorText.h"
#include "viewkit/FailureText.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

FinishSharing::FinishSharing(VaultStore &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("finishSharing"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);

    auto *title = new QLabel(QStringLiteral("Ready to finish sharing"), this);
    title->setFont(Theme::font(Theme::TextStyle::headline));
    auto *explanation =
        new QLabel(QStringLiteral("These colleagues have set up their vault since you asked to share with them."), this);
    explanation->setFont(Theme::font(Theme::TextStyle::caption));
    explanation->setWordWrap(true);
    Shade::set(explanation, Shade::secondary);
    m_lines = new QVBoxLayout();
    m_lines->setSpacing(6);
    m_problemText = new ErrorText(QString(), this);
    m_problemText->setObjectName(QStringLiteral("problem"));
    m_finish = new QPushButton(QStringLiteral("Finish sharing"), this);
    m_finish->setObjectName(QStringLiteral("finish"));

    column->addWidget(title);
    column->addWidget(explanation);
    column->addLayout(m_lines);
    column->addWidget(m_problemText);
    column->addWidget(m_finish, 0, Qt::AlignLeft);

    connect(m_finish, &QPushButton::clicked, this, &FinishSharing::finish);
    connect(&m_store, &VaultStore::readyChanged, this, &FinishSharing::showShares);
    // The store may already hold ready shares, for which no further signal comes, so the list is
    // filled once here.
    showShares();
    refresh();
}

QString FinishSharing::line(const QString &itemName, const VaultPending &pending)
{
    // A permission other than "edit" reads as "can view".
    const QString can = pending.permission == u"edit" ? QStringLiteral("can edit") : QStringLiteral("can view");
    return itemName + QStringLiteral(" with ") + pending.recipient.name + QStringLiteral(" (") + can + u')';
}

QString FinishSharing::notice(int count)
{
    // A count of 1 gives "1 item"; 0 and 2 give "0 items" and "2 items".
    return QStringLiteral("Finished sharing %1 %2 with colleagues who set up their vault.")
        .arg(count)
        .arg(count == 1 ? QStringLiteral("item") : QStringLiteral("items"));
}

// Reads the texts back from the labels in the layout, so it reports what the banner shows and not
// what the store holds.
QStringList FinishSharing::lines() const
{
    QStringList texts;
    for (int index = 0; index < m_lines->count(); ++index)
        if (auto *label = qobject_cast<QLabel *>(m_lines->itemAt(index)->widget()))
            texts.append(label->text());
    return texts;
}

void FinishSharing::showShares()
{
    // takeAt() gives up the layout item but leaves its label alive as a child of this widget,
    // where it would stay on the banner. The label goes first because it is reached through the
    // item.
    while (QLayoutItem *item = m_lines->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const VaultStore::ReadyShare &ready : m_store.ready()) {
        auto *label = new QLabel(line(ready.item.secret.name, ready.pending), this);
        label->setObjectName(QStringLiteral("share-") + ready.pending.id);
        // Names of items and colleagues are shown as typed; QLabel's automatic format could take
        // markup in them for rich text.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        m_lines->addWidget(label);
    }
}

void FinishSharing::finish()
{
    // The button is disabled while busy, but finish() is public and can be called directly.
    if (m_busy)
        return;
    // Set before the task starts, since the task may run to its end within the call and reset it.
    m_busy = true;
    refresh();
    finishTask(this, &m_store);
}

// Static, with guarded pointers, because the banner or the store may be destroyed while the
// sharing is awaited.
QCoro::Task<> FinishSharing::finishTask(QPointer<FinishSharing> self, QPointer<VaultStore> store)
{
    std::optional<int> shared;
    std::optional<QString> problem;
    try {
        if (store) {
            QCoro::Task<int> finishing = store->finishSharing();
            shared = co_await std::move(finishing);
        }
    } catch (const std::exception &error) {
        problem = failureText(error);
    }
    // The notice belongs to the store: it stands even when the banner went with the ready list.
    if (shared && store)
        store->setNotice(notice(*shared));
    if (!self)
        co_return;
    if (problem)
        self->m_problem = problem;
    // Reset after success and failure alike, or the button would stay disabled.
    self->m_busy = false;
    self->refresh();
}

void FinishSharing::refresh()
{
    m_finish->setEnabled(!m_busy);
    m_problemText->setText(m_problem.value_or(QString()));
    m_problemText->setVisible(m_problem.has_value());
}

void FinishSharing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Taken from the palette at each paint, so the wash follows a change of theme.
    QColor wash = palette().color(QPalette::Highlight);
    wash.setAlphaF(0.08);
    painter.setPen(Qt::NoPen);
    painter.setBrush(wash);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}
