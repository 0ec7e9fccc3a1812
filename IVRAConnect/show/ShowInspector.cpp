/*
 * Draws the tab bar and one scrolling panel beneath it, both following the editor's state.
 * Clicking a tab only tells the editor; the editor's signals then lead back to one slot, which
 * updates the tabs, works out which panel is wanted, rebuilds the area if that differs from what
 * it holds, and refreshes the element's description. Edits that leave panel and element the same
 * therefore keep the existing panel and its widgets.
 */
#include "show/ShowInspector.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

#include "show/ShowDesignPanel.h"
#include "show/ShowEditor.h"
#include "show/ShowElementPanel.h"
#include "show/ShowRules.h"
#include "show/ShowSharePanel.h"
#include "show/ShowSlidePanel.h"
#include "viewkit/Buttons.h"
#include "viewkit/ModeFrame.h"
#include "viewkit/ModeSegment.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

constexpr qreal areaRadius = 8;

// The element's description in the headline font: at most two lines, the second shortened with
// "…" when more follows.
class DescriptionLabel final : public QLabel {
public:
    static constexpr int most = 2;

    explicit DescriptionLabel(QWidget *parent) : QLabel(parent)
    {
        setFont(Theme::font(Theme::TextStyle::headline));
        setTextFormat(Qt::PlainText);
        // Ignoring the text's width lets a long description wrap instead of widening the column.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // The height is that of two lines even for a short text, so the panel below does not jump
        // as the description changes.
        setFixedHeight(most * fontMetrics().lineSpacing());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        const QFontMetrics metrics(font());
        const QStringList lines = wrapped(text(), width());
        // One line sits on the centre line, as two do.
        int y = (height() - int(lines.size()) * metrics.lineSpacing()) / 2;
        for (const QString &line : lines) {
            painter.drawText(QRect(0, y, width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += metrics.lineSpacing();
        }
    }

private:
    // Breaks the text at word boundaries, or inside a word too long for the width, and returns no
    // lines for an empty text or a label without width.
    QStringList wrapped(const QString &text, int width) const
    {
        QStringList shown;
        if (text.isEmpty() || width <= 0)
            return shown;
        const QFontMetrics metrics(font());
        QTextLayout layout(text, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width must be set before the line's start and length are read, as it decides
            // where the line breaks.
            line.setLineWidth(width);
            if (shown.size() == most - 1) {
                // The last allowed line takes all the remaining text, not just what wrapped onto
                // it, so that the elision can tell whether more follows.
                shown.append(metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, width));
                break;
            }
            // Drops the space left at the end of the line by the wrap.
            shown.append(text.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        return shown;
    }
};

} // namespace

ShowInspector::ShowInspector(ShowEditor &editor, QWidget *parent) : QWidget(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("inspector"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(buildTabs());

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("inspectorArea"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The area's rounded plate is the inspector's own drawing; the scroller lies on it clear.
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    stack->addWidget(m_scroll, 1);

    connect(&m_editor, &ShowEditor::tabChanged, this, &ShowInspector::follow);
    connect(&m_editor, &ShowEditor::selectionChanged, this, &ShowInspector::follow);
    connect(&m_editor, &ShowEditor::metaChanged, this, &ShowInspector::follow);
    connect(&m_editor, &ShowEditor::deckChanged, this, &ShowInspector::follow);
    // Builds the first panel, as m_built is still false.
    follow();
}

// Someone who is not the owner may still have "share" as the current tab; it then falls through to
// the element or slide panel.
ShowInspector::Panel ShowInspector::choose(const QString &tab, bool selected, bool owner)
{
    if (tab == u"design")
        return Panel::design;
    if (tab == u"share" && owner)
        return Panel::share;
    return selected ? Panel::element : Panel::slide;
}

QWidget *ShowInspector::buildTabs()
{
    m_tabs = new ModeFrame(this);
    m_tabs->setObjectName(QStringLiteral("tabs"));
    m_tabs->setAccessibleName(QStringLiteral("Presentation tools"));
    auto *segments = new QHBoxLayout(m_tabs);
    segments->setContentsMargins(1, 1, 1, 1);
    segments->setSpacing(0);
    // The object names of the three segments double as the editor's tab keys: a click passes the
    // name to setTab(), and refreshTabs() compares it with tab(). Renaming one breaks both.
    m_edit = new ModeSegment(QStringLiteral("Slide"), m_tabs);
    m_edit->setObjectName(QStringLiteral("edit"));
    m_design = new ModeSegment(QStringLiteral("Design"), m_tabs);
    m_design->setObjectName(QStringLiteral("design"));
    m_share = new ModeSegment(QStringLiteral("Sharing"), m_tabs);
    m_share->setObjectName(QStringLiteral("share"));
    m_group = new QButtonGroup(m_tabs);
    for (ModeSegment *segment : {m_edit, m_design, m_share}) {
        m_group->addButton(segment);
        segments->addWidget(segment);
        // Uses clicked, which setChecked() does not emit, so refreshTabs() can mark a segment
        // without setting the tab again.
        connect(segment, &QAbstractButton::clicked, this, [this, segment] { m_editor.setTab(segment->objectName()); });
    }
    return m_tabs;
}

QStringList ShowInspector::segments() const
{
    QStringList titles;
    // Asks isHidden() rather than isVisible(), which would be false for every segment until the
    // window itself is shown.
    for (const ModeSegment *segment : {m_edit, m_design, m_share})
        if (!segment->isHidden())
            titles.append(segment->text());
    return titles;
}

ShowInspector::Shown ShowInspector::wanted() const
{
    const std::optional<ShowElement> element = m_editor.element();
    const Panel panel = choose(m_editor.tab(), element.has_value(), m_editor.meta().access == u"owner");
    // The id is kept only for the element panel, so selecting another element under the design tab
    // causes no rebuild. Reading it is valid because choose() gives the element panel only when an
    // element is selected.
    return {panel, panel == Panel::element ? element->id : QString()};
}

void ShowInspector::follow()
{
    refreshTabs();
    const Shown next = wanted();
    if (!m_built || next != m_shown) {
        m_shown = next;
        build();
    }
    // Runs even without a rebuild, since a change to the deck can alter the description of the
    // same element.
    refreshDescription();
}

void ShowInspector::build()
{
    m_built = true;
    // The old panel may be the sender of this change (its "Delete" button): it goes once the
    // change is over, hearing no more of the editor meanwhile and telling it nothing more (a
    // number field left with unfinished typing drops it rather than commit it as it hides).
    if (QWidget *old = m_scroll->widget()) {
        for (QObject *part : old->findChildren<QObject *>()) {
            disconnect(&m_editor, nullptr, part, nullptr);
            part->blockSignals(true);
        }
        // Takes the old content out of the area first, because setWidget() would otherwise delete
        // it on the spot, perhaps while one of its buttons is still emitting.
        m_scroll->takeWidget();
        old->hide();
        old->deleteLater();
    }
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("inspectorContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(12);
    // The old label lives on until its deferred deletion, so the pointer would not clear itself in
    // time, and a panel without a description would leave it aimed at the hidden row.
    m_description = nullptr;
    switch (m_shown.panel) {
    case Panel::design:
        m_panel = new ShowDesignPanel(m_editor, content);
        break;
    case Panel::share:
        m_panel = new ShowSharePanel(m_editor, content);
        break;
    case Panel::slide:
        m_panel = new ShowSlidePanel(m_editor, content);
        break;
    case Panel::element:
        column->addWidget(buildElementRow(content));
        m_panel = new ShowElementPanel(m_editor, *m_editor.element(), content);
        break;
    }
    column->addWidget(m_panel);
    // The stretch takes the spare height, which keeps a short panel at the top.
    column->addStretch(1);
    m_scroll->setWidget(content);
    // Must follow setWidget(), which turns the background filling on and would cover the plate.
    content->setAutoFillBackground(false);
    Shade::refresh(content);
}

QWidget *ShowInspector::buildElementRow(QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("elementRow"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto *description = new DescriptionLabel(row);
    description->setObjectName(QStringLiteral("description"));
    m_description = description;
    auto *done = new LinkButton(QStringLiteral("Done"), row);
    done->setObjectName(QStringLiteral("done"));
    // Clearing the selection is enough: the row goes when follow() finds that the element panel is
    // no longer wanted.
    connect(done, &QPushButton::clicked, this, [this] { m_editor.setSelected(std::nullopt); });
    line->addWidget(description, 1, Qt::AlignVCenter);
    line->addWidget(done, 0, Qt::AlignVCenter);
    return row;
}

void ShowInspector::refreshTabs()
{
    const bool owner = m_editor.meta().access == u"owner";
    m_edit->setText(m_editor.element() ? QStringLiteral("Element") : QStringLiteral("Slide"));
    // Comes before the loop below, which reads isHidden() to decide what may be checked.
    m_share->setVisible(owner);
    // A tab without a segment (sharing for someone who does not own it) shows none chosen.
    m_group->setExclusive(false);
    for (ModeSegment *segment : {m_edit, m_design, m_share})
        segment->setChecked(segment->objectName() == m_editor.tab() && !segment->isHidden());
    m_group->setExclusive(true);
}

void ShowInspector::refreshDescription()
{
    // Null for every panel but the element one.
    if (!m_description)
        return;
    if (const std::optional<ShowElement> element = m_editor.element()) {
        const QString text = ShowRules::describe(*element);
        m_description->setText(text);
        m_description->setAccessibleName(text);
        m_description->update();
    }
}

void ShowInspector::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor plate = palette().color(QPalette::WindowText);
    // A faint tint of the text colour, so the plate is slightly darker under dark text and
    // slightly lighter under light text.
    plate.setAlphaF(0.03f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(plate);
    // The scroller is a direct child, so its geometry is already in this widget's coordinates.
    painter.drawRoundedRect(QRectF(m_scroll->geometry()), areaRadius, areaRadius);
}

void ShowInspector::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
}
