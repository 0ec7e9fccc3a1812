/*
 * Builds a row of widgets over a SheetWorkbook and follows the model's signals: metaChanged
 * refreshes the name, badge and state, statusChanged only the state text. Typing goes into a
 * draft, which keeps incoming names out of the field until Return hands it to the model.
 */
#include "sheets/WorkbookHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "service/Graphemes.h"
#include "sheets/SheetListStore.h"
#include "sheets/SheetWorkbook.h"
#include "viewkit/CapsuleLabel.h"
#include "viewkit/Icons.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

constexpr qsizetype nameLimit = 120;

} // namespace

WorkbookHeader::WorkbookHeader(SheetWorkbook &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("workbookHeader"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(10);
    m_back = new QPushButton(QStringLiteral("All workbooks"), this);
    m_back->setObjectName(QStringLiteral("allWorkbooks"));
    m_back->setFlat(true);
    Icons::apply(m_back, QStringLiteral("chevron.left"));
    connect(m_back, &QPushButton::clicked, this, &WorkbookHeader::back);
    m_row->addWidget(m_back);

    const QFont title = Theme::font(Theme::TextStyle::title2, QFont::DemiBold);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("workbookName"));
    m_name->setPlaceholderText(QStringLiteral("Workbook name"));
    m_name->setAccessibleName(QStringLiteral("Workbook name"));
    m_name->setFont(title);
    m_name->setFrame(false);
    m_name->setMinimumWidth(260);
    // textEdited fires for the user's typing but not for setText, so a name written by the code
    // never becomes a draft.
    connect(m_name, &QLineEdit::textEdited, this, &WorkbookHeader::edited);
    connect(m_name, &QLineEdit::returnPressed, this, &WorkbookHeader::renameWorkbook);
    m_row->addWidget(m_name, 1);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("workbookTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(title);
    m_row->addWidget(m_title);
    m_row->addStretch(1);
    // The badge goes here (index 4), made by showMeta.
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("saveState"));
    m_state->setFont(Theme::font(Theme::TextStyle::callout));
    Shade::set(m_state, Shade::secondary);
    m_row->addWidget(m_state);

    connect(&m_model, &SheetWorkbook::metaChanged, this, &WorkbookHeader::showMeta);
    connect(&m_model, &SheetWorkbook::statusChanged, this, &WorkbookHeader::showState);
    showMeta();
}

// Cuts the text with Graphemes::prefix: 121 plain letters leave a draft of 120, and the field is
// rewritten to match. Text within the limit is not set again, because setText would move the
// cursor to the end.
void WorkbookHeader::edited(const QString &text)
{
    m_nameDraft = Graphemes::prefix(text, nameLimit);
    if (*m_nameDraft != text)
        m_name->setText(*m_nameDraft);
}

void WorkbookHeader::renameWorkbook()
{
    if (!m_nameDraft)
        return;
    const QString typed = *m_nameDraft;
    // Cleared before the rename starts, since showMeta leaves the field alone while a draft exists
    // and would skip the new name. A second Return without typing finds no draft and sends
    // nothing.
    m_nameDraft.reset();
    m_name->setText(m_model.meta().name);
    // Left running: the store applies or reports its answer, whether or not this header lasts.
    QCoro::Task<> renaming = m_model.renameWorkbook(typed);
    Q_UNUSED(renaming);
}

void WorkbookHeader::showMeta()
{
    const WorkbookMeta &meta = m_model.meta();
    const bool viewer = m_model.isViewer();
    m_name->setVisible(!viewer);
    m_title->setVisible(viewer);
    m_title->setText(meta.name);
    // A draft survives a meta change, and an equal text is not set again, which leaves the cursor
    // in place.
    if (!m_nameDraft && m_name->text() != meta.name)
        m_name->setText(meta.name);

    const bool owner = meta.access == QLatin1StringView("owner");
    // Deleting the old badge also takes it out of the layout, so the state label drops back to
    // index 4 and the new badge goes in before it. Items 0 to 3 are the back button, name, title
    // and stretch; another item among them would shift the index.
    delete m_badge;
    m_badge = new CapsuleLabel(SheetListStore::accessText(meta.access).value_or(QString()),
                               owner ? QPalette::Highlight : QPalette::WindowText, owner ? 0.18 : 0.08,
                               QMargins(6, 2, 6, 2), this);
    m_badge->setObjectName(QStringLiteral("accessBadge"));
    m_row->insertWidget(4, m_badge, 0, Qt::AlignVCenter);
    // The state text depends on isViewer too, which may have changed with the meta.
    showState();
}

void WorkbookHeader::showState()
{
    m_state->setText(stateText(m_model));
}

QString WorkbookHeader::stateText(const SheetWorkbook &model)
{
    if (model.isViewer())
        return QStringLiteral("View only");
    switch (model.status()) {
    case SheetWorkbook::Status::saved:
        return QStringLiteral("All changes saved");
    case SheetWorkbook::Status::pending:
        return QStringLiteral("Unsaved changes");
    case SheetWorkbook::Status::saving:
        return QStringLiteral("Saving…");
    case SheetWorkbook::Status::offline:
        return QStringLiteral("Not saved yet, retrying");
    }
    return {};
}
