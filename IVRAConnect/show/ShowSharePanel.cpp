/*
 * Edits who may open a presentation, on top of the editor's record. A click on the switch only
 * sets m_link, a pending choice that overrides the stored state; it is sent with the chosen people
 * when the picker saves, and cleared once that succeeds. The public link control saves separately
 * through the editor. Local changes and the editor's metaChanged signal both lead to refresh(),
 * which sets the widgets from m_link, m_copied and meta().
 */
#include "show/ShowSharePanel.h"

#include <QClipboard>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

#include "show/ShowControls.h"
#include "show/ShowEditor.h"
#include "viewkit/AccessSharePicker.h"
#include "viewkit/LinkField.h"
#include "viewkit/PublicLinkControl.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"
#include "viewkit/ToggleSwitch.h"

// The editor is held by reference and bound into the child controls' callbacks, so it must outlive
// the panel.
ShowSharePanel::ShowSharePanel(ShowEditor &editor, QWidget *parent) : QWidget(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("sharePanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    column->addLayout(buildSwitchRow());

    m_offHint = new Hint(QStringLiteral("Saving turns the link off; it will stop working."), this);
    m_offHint->setObjectName(QStringLiteral("offHint"));
    column->addWidget(m_offHint);
    column->addWidget(buildLinkRow());

    m_copiedText = new QLabel(this);
    m_copiedText->setObjectName(QStringLiteral("copied"));
    m_copiedText->setTextFormat(Qt::PlainText);
    m_copiedText->setFont(Theme::font(Theme::TextStyle::callout));
    Shade::set(m_copiedText, Shade::secondary);
    column->addWidget(m_copiedText);

    // The picker gets its entries once, here; refresh() does not hand it new ones.
    m_picker = new AccessSharePicker(
        QStringLiteral("Editors change the slides; viewers read and present them. Only you can share or delete this "
                       "presentation."),
        entries(m_editor.meta()), std::bind_front(&ShowEditor::people, &m_editor),
        std::bind_front(&ShowSharePanel::saveSharing, this), this);
    m_picker->setObjectName(QStringLiteral("sharePicker"));
    column->addWidget(m_picker);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    Shade::set(divider, Shade::tertiary);
    column->addWidget(divider);

    m_public = new PublicLinkControl(m_editor.meta().publicPath, QStringLiteral("presentation"),
                                     std::bind_front(&ShowEditor::webURL, &m_editor),
                                     std::bind_front(&ShowEditor::savePublicLink, &m_editor), this);
    m_public->setObjectName(QStringLiteral("publicLink"));
    column->addWidget(m_public);

    connect(&m_editor, &ShowEditor::metaChanged, this, &ShowSharePanel::refresh);
    // Must come last, as refresh() uses the widgets created above.
    refresh();
}

QLayout *ShowSharePanel::buildSwitchRow()
{
    // The label wraps beside the switch: the column is narrower than the label's one line.
    const QString text = QStringLiteral("Anyone in the organization with the link can view");
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("linkSwitchLabel"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    m_switch = new ToggleSwitch(QString(), this);
    m_switch->setObjectName(QStringLiteral("linkSwitch"));
    // The switch has no text of its own, so assistive technologies need this name.
    m_switch->setAccessibleName(text);
    label->setBuddy(m_switch);
    // setChecked() in refresh() does not emit clicked. Connected to toggled instead, each redraw
    // that moves the switch would flip the choice again.
    connect(m_switch, &QAbstractButton::clicked, this, &ShowSharePanel::toggleLink);
    row->addWidget(label, 1, Qt::AlignVCenter);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    return row;
}

QWidget *ShowSharePanel::buildLinkRow()
{
    m_linkRow = new QWidget(this);
    m_linkRow->setObjectName(QStringLiteral("linkRow"));
    auto *row = new QHBoxLayout(m_linkRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *field = new LinkField(QStringLiteral("View link"), m_linkRow);
    field->setObjectName(QStringLiteral("link"));
    m_linkField = field;
    m_copy = new QPushButton(QStringLiteral("Copy"), m_linkRow);
    m_copy->setObjectName(QStringLiteral("copyLink"));
    // In a dialog, an auto-default button could be pressed by the Enter key.
    m_copy->setAutoDefault(false);
    connect(m_copy, &QPushButton::clicked, this, &ShowSharePanel::copyLink);
    row->addWidget(field, 1, Qt::AlignVCenter);
    row->addWidget(m_copy, 0, Qt::AlignVCenter);
    return m_linkRow;
}

// A pending choice wins even when it is false; without one, a stored token means on.
bool ShowSharePanel::linkOn() const
{
    return m_link.value_or(m_editor.meta().linkToken.has_value());
}

QString ShowSharePanel::linkText() const
{
    const std::optional<QUrl> url = m_editor.linkURL();
    return url ? url->toString(QUrl::FullyEncoded) : QString();
}

QList<NoteShare> ShowSharePanel::entries(const ShowPresentation &meta)
{
    QList<NoteShare> list;
    list.reserve(meta.sharedWith.size());
    for (const ShowShare &share : meta.sharedWith)
        list.append(NoteShare {share.id, share.name, share.access});
    return list;
}

// With a stored token and no pending choice, the first click sets m_link to false: the link row
// hides and the hint appears. A second click sets it to true and brings the row back.
void ShowSharePanel::toggleLink()
{
    // Only where the switch stands; the sharing save sends it.
    m_link = !linkOn();
    refresh();
}

void ShowSharePanel::copyLink()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(linkText());
    m_copied = QStringLiteral("Link copied.");
    refresh();
}

QCoro::Task<> ShowSharePanel::saveSharing(QList<std::pair<QString, QString>> shares)
{
    // The panel may be destroyed while the save is suspended. The guard lives in the coroutine, so
    // it can be checked afterwards before any member is touched.
    const QPointer<ShowSharePanel> self(this);
    // The switch as it stands when the save starts; a failure leaves it there.
    co_await m_editor.saveSharing(std::move(shares), linkOn());
    if (!self)
        co_return;
    // Reached only when the save did not throw; from here the switch follows the stored token
    // again.
    m_link.reset();
    refresh();
}

void ShowSharePanel::refresh()
{
    const ShowPresentation &meta = m_editor.meta();
    const bool on = linkOn();
    const bool token = meta.linkToken.has_value();
    m_switch->setChecked(on);
    m_offHint->setVisible(!on && token);
    // Switching on without a token shows no row yet, as there is no link until the record holds
    // one.
    m_linkRow->setVisible(on && token);
    m_linkField->setLink(linkText());
    m_copiedText->setText(m_copied.value_or(QString()));
    m_copiedText->setVisible(m_copied.has_value());
    m_public->setPath(meta.publicPath);
}

// The base class handles each event first; Shade::refresh() runs only for those that
// Shade::isPaletteChange() accepts.
void ShowSharePanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
}
