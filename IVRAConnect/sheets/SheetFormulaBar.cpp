#include "sheets/SheetFormulaBar.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "sheets/SheetNames.h"
#include "sheets/SheetSuggestionRow.h"
#include "sheets/SheetWorkbook.h"
#include "viewkit/Theme.h"

namespace {

const QString bar = QStringLiteral("bar");

// The read-only name of the selection on a faint rounded tint.
class NameBox : public QLabel {
public:
    explicit NameBox(QWidget *parent) : QLabel(parent)
    {
        setFont(Theme::monospaced(Theme::TextStyle::body));
        setAlignment(Qt::AlignCenter);
        setContentsMargins(8, 0, 8, 0);
        setMinimumWidth(80);
        // As high as the field, so that the two line up when suggestions show below.
        setFixedHeight(26);
        setTextInteractionFlags(Qt::NoTextInteraction);
        setAccessibleName(QStringLiteral("Selected cells"));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QColor tint = palette().color(QPalette::WindowText);
            tint.setAlphaF(0.05);
            painter.setPen(Qt::NoPen);
            painter.setBrush(tint);
            painter.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        QLabel::paintEvent(event);
    }
};

} // namespace

SheetFormulaBar::SheetFormulaBar(SheetWorkbook &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_nameBox = new NameBox(this);
    row->addWidget(m_nameBox, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout();
    column->setSpacing(2);
    m_field = new QLineEdit(this);
    m_field->setFont(Theme::monospaced(Theme::TextStyle::body));
    m_field->setFixedHeight(26);
    m_field->installEventFilter(this);
    column->addWidget(m_field);
    m_suggestions = new SheetSuggestionRow(model, this);
    column->addWidget(m_suggestions, 0, Qt::AlignLeft);
    row->addLayout(column, 1);

    connect(m_field, &QLineEdit::textEdited, this, &SheetFormulaBar::typed);
    connect(m_field, &QLineEdit::returnPressed, this, &SheetFormulaBar::submitted);
    for (const auto changed : {&SheetWorkbook::metaChanged, &SheetWorkbook::activeIdChanged, &SheetWorkbook::anchorChanged,
                               &SheetWorkbook::rawActiveChanged, &SheetWorkbook::editingChanged,
                               &SheetWorkbook::versionChanged})
        connect(&model, changed, this, &SheetFormulaBar::refresh);
    refresh();
}

void SheetFormulaBar::refresh()
{
    m_nameBox->setText(SheetNames::range(m_model.selection()));

    const SheetPos active = m_model.active();
    const bool viewer = m_model.isViewer();
    QString shown;
    if (m_model.editing()) {
        shown = m_model.editing()->text;
    } else if (const std::optional<SheetCell> cell = m_model.cell(m_model.sheet().id, active.r, active.c)) {
        shown = cell->input;
    }
    // Setting the same text again would move the caret to the end while the user types.
    if (m_field->text() != shown)
        m_field->setText(shown);
    m_field->setEnabled(!viewer);
    m_field->setPlaceholderText(viewer ? QString() : QStringLiteral("Type a value or a formula such as =SUM(A1:A5)"));
    m_field->setAccessibleName(QStringLiteral("Formula bar: contents of ") + SheetNames::cell(active));
}

void SheetFormulaBar::typed(const QString &text)
{
    if (m_model.isViewer())
        return;
    std::optional<SheetWorkbook::Editing> editing = m_model.editing();
    if (editing)
        editing->text = text;
    else
        editing = SheetWorkbook::Editing {m_model.active(), text, bar};
    m_model.setEditing(editing);
}

void SheetFormulaBar::focused()
{
    if (!m_model.isViewer() && !m_model.editing())
        m_model.beginEditing(std::nullopt, bar);
}

void SheetFormulaBar::unfocused()
{
    // An edit begun in the cell belongs to the in-cell editor.
    if (m_model.editing() && m_model.editing()->place == bar)
        m_model.commit(m_model.editing()->text, 0, 0);
}

void SheetFormulaBar::submitted()
{
    // Committed before the focus leaves, so that leaving finds no edit to commit again.
    if (m_model.editing())
        m_model.commit(m_model.editing()->text, 1, 0);
    toGrid();
}

void SheetFormulaBar::escaped()
{
    m_model.setEditing(std::nullopt);
    toGrid();
}

void SheetFormulaBar::toGrid()
{
    m_field->clearFocus();
    Q_EMIT gridRequested(SheetGridRequest::focus);
}

bool SheetFormulaBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_field)
        return QWidget::eventFilter(watched, event);
    // The window coming and going, or a menu taking the keyboard for a while, neither begins nor
    // ends an edit: only the user moving into or out of the field does.
    const auto byUser = [event] {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
    };
    switch (event->type()) {
    case QEvent::FocusIn:
        if (byUser())
            focused();
        break;
    case QEvent::FocusOut:
        if (byUser())
            unfocused();
        break;
    case QEvent::ShortcutOverride:
        // Escape belongs to the field while it has the keyboard, before any window shortcut.
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            escaped();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
