// Read-only block text over a QTextDocument: layout for a width, selection by pointer, copy and links.
#include "writer/WriterReadText.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <QtMath>
#include <utility>

#include "writer/WriterStyle.h"

namespace {

// Text for accessibility: a heading is announced as one, everything else as static text.
class WriterReadTextAccessible : public QAccessibleWidget {
public:
    // The role is read from isHeading() once, here, so setHeading() has to run before
    // accessibility first asks for this widget's interface.
    explicit WriterReadTextAccessible(WriterReadText *text)
        : QAccessibleWidget(text, text->isHeading() ? QAccessible::Heading : QAccessible::StaticText)
    {
    }
    QString text(QAccessible::Text kind) const override
    {
        // Only the name is supplied, and only while no accessible name is set on the widget: one
        // set explicitly wins over the block's text.
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<WriterReadText *>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

// Qt calls this with a class name and an object; null means "not mine" and lets other factories
// answer. The name check is what makes the static_cast valid.
QAccessibleInterface *writerReadTextAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1StringView("WriterReadText") && object && object->isWidgetType())
        return new WriterReadTextAccessible(static_cast<WriterReadText *>(object));
    return nullptr;
}

} // namespace

// The document is a child of the widget and is deleted with it. build() comes last because it
// reads the runs, type, level and spacing stored above.
WriterReadText::WriterReadText(const QList<WriterRun> &runs, const QString &type, std::optional<int> level,
                               int lineSpacing, Look look, QWidget *parent)
    : QWidget(parent), m_runs(runs), m_type(type), m_level(level), m_lineSpacing(lineSpacing), m_look(look),
      m_document(new QTextDocument(this))
{
    // A function-level static runs its initializer once, so the factory is installed with the
    // first text created and not again for each block.
    static const bool accessibleInstalled = (QAccessible::installFactory(writerReadTextAccessible), true);
    Q_UNUSED(accessibleInstalled);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The keyboard shortcuts need focus, and losing focus is what ends the selection, so a click
    // has to give it.
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    // Without tracking, moves arrive only while a button is held and the pointing hand would not
    // appear over links.
    setMouseTracking(true);
    // With no margin inside the document, textOrigin() is the whole offset between widget and
    // document coordinates, for painting and hit testing alike.
    m_document->setDocumentMargin(0);
    m_document->setUndoRedoEnabled(false);
    build();
}

WriterReadText::~WriterReadText() = default;

// Fills the document from the stored runs; also run again when the palette changes. The selection
// and the measured height belong to the old content, so both are reset.
void WriterReadText::build()
{
    m_document->clear();
    // An empty block still shows one line of its type's font.
    m_document->setDefaultFont(WriterStyle::font(m_type, m_level, {}));
    QTextCursor cursor(m_document);
    WriterStyle::text(cursor, m_runs, m_type, m_level, palette());
    // Spacing is merged over all blocks once the text is in, which keeps the other block
    // properties WriterStyle::text() may have set.
    cursor.select(QTextCursor::Document);
    QTextBlockFormat spacing;
    spacing.setLineHeight(m_lineSpacing, QTextBlockFormat::LineDistanceHeight);
    cursor.mergeBlockFormat(spacing);
    m_selection = QTextCursor(m_document);
    m_oneLine = QFontMetrics(m_document->defaultFont()).height();
    m_measuredWidth = -1;
    updateGeometry();
    update();
}

QMargins WriterReadText::margins() const
{
    return m_look == Look::codeBox ? codeMargins : QMargins();
}

QString WriterReadText::text() const
{
    return m_document->toPlainText();
}

QString WriterReadText::selectedText() const
{
    // Paragraph separators between lines come out as line breaks.
    QString text = m_selection.selectedText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

void WriterReadText::selectAll()
{
    m_selection.select(QTextCursor::Document);
    offerSelection();
    update();
}

void WriterReadText::copy() const
{
    if (m_selection.hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

// Feeds the separate selection clipboard (middle-click paste on X11). Platforms without one are
// skipped, and the ordinary clipboard is left alone.
void WriterReadText::offerSelection() const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (m_selection.hasSelection() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

// Const because only the document's layout changes. The width is kept at 1 or more, since a
// negative text width means "do not wrap": a code box 20 wide would leave 20 - 12 - 12 = -4.
void WriterReadText::layOut(int width) const
{
    const qreal textWidth = qMax(1, width - margins().left() - margins().right());
    // Setting the width lays the whole text out again, so an unchanged width is skipped; painting
    // and every pointer move come through here.
    if (!qFuzzyCompare(m_document->textWidth(), textWidth))
        m_document->setTextWidth(textWidth);
}

int WriterReadText::heightForWidth(int width) const
{
    if (width != m_measuredWidth) {
        layOut(width);
        // The spacing after the last line is not the text's: leave it out.
        const int lines = qCeil(m_document->size().height()) - m_lineSpacing;
        // Never less than one line, even when empty. For example, a document 40.3 high with
        // spacing 5 and a 17 pixel line gives 41 - 5 = 36; a code box adds 10 above and 10 below.
        m_measuredHeight = qMax(lines, m_oneLine) + margins().top() + margins().bottom();
        m_measuredWidth = width;
    }
    return m_measuredHeight;
}

QSize WriterReadText::sizeHint() const
{
    // At the width it was last measured at: laying the text out again at another width only
    // for a hint costs as much as the real layout.
    if (m_measuredWidth >= 0)
        return QSize(m_measuredWidth, m_measuredHeight);
    // Reached only before the first measurement after a build. heightForWidth() then stores its
    // result, so the next hint takes the short way above.
    const int ideal = qCeil(m_document->idealWidth()) + margins().left() + margins().right();
    return QSize(ideal, heightForWidth(qMax(ideal, 1)));
}

QSize WriterReadText::minimumSizeHint() const
{
    return QSize(margins().left() + margins().right() + 1, m_oneLine + margins().top() + margins().bottom());
}

QPoint WriterReadText::textOrigin() const
{
    return QPoint(margins().left(), margins().top());
}

int WriterReadText::positionAt(QPoint point) const
{
    // heightForWidth() may have left the document laid out for a width that was only being tried,
    // so hit testing first returns to the real one.
    layOut(width());
    // The fuzzy hit finds the nearest position for points beside the text; no hit at all (-1)
    // becomes the start.
    const int position = m_document->documentLayout()->hitTest(point - textOrigin(), Qt::FuzzyHit);
    return position < 0 ? 0 : position;
}

QString WriterReadText::anchorAt(QPoint point) const
{
    layOut(width());
    const QString href = m_document->documentLayout()->anchorAt(point - textOrigin());
    // A link that may not open is reported as none, so it gets neither the hand cursor nor a
    // click.
    return WriterStyle::isOpenableLink(href) ? href : QString();
}

void WriterReadText::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (m_look == Look::codeBox) {
        QColor fill = palette().color(QPalette::Text);
        fill.setAlphaF(0.05);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), codeRadius, codeRadius);
    }
    layOut(width());
    painter.translate(textOrigin());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    // The clip is in document coordinates: in a code box, a repaint starting at (12, 10) becomes
    // one starting at (0, 0).
    context.clip = QRectF(event->rect().translated(-textOrigin()));
    if (m_selection.hasSelection()) {
        const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = m_selection;
        selection.format.setBackground(palette().brush(group, QPalette::Highlight));
        selection.format.setForeground(palette().brush(group, QPalette::HighlightedText));
        context.selections.append(selection);
    }
    m_document->documentLayout()->draw(&painter, context);
}

void WriterReadText::setSelectionEnd(int position)
{
    m_selection.setPosition(position, QTextCursor::KeepAnchor);
    update();
}

void WriterReadText::mousePressEvent(QMouseEvent *event)
{
    // Other buttons leave the selection as it is, so a right click can still offer Copy for it.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int position = positionAt(event->position().toPoint());
    // Shift keeps the anchor and extends the selection to the click; a plain press moves both
    // ends, which drops the old selection.
    if (event->modifiers() & Qt::ShiftModifier)
        m_selection.setPosition(position, QTextCursor::KeepAnchor);
    else
        m_selection.setPosition(position);
    m_pressedLink = anchorAt(event->position().toPoint());
    m_selecting = true;
    update();
}

void WriterReadText::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (m_selecting && (event->buttons() & Qt::LeftButton))
        setSelectionEnd(positionAt(point));
    setCursor(anchorAt(point).isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
}

void WriterReadText::mouseReleaseEvent(QMouseEvent *event)
{
    // The release that follows a double click also ends here, because the double click has already
    // cleared m_selecting.
    if (event->button() != Qt::LeftButton || !m_selecting) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_selecting = false;
    // Taken and cleared in one step, so the link cannot carry over to a later click whichever
    // branch follows.
    const QString link = std::exchange(m_pressedLink, QString());
    if (m_selection.hasSelection()) {
        offerSelection();
    } else if (!link.isEmpty() && anchorAt(event->position().toPoint()) == link) {
        // A click on a link, not a drag across it; only web and mail links leave the program.
        if (WriterStyle::isOpenableLink(link))
            QDesktopServices::openUrl(QUrl(link));
    }
}

void WriterReadText::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    m_selection.setPosition(positionAt(event->position().toPoint()));
    m_selection.select(QTextCursor::WordUnderCursor);
    // Forgetting the link and the drag keeps the second release from opening anything or changing
    // the selected word.
    m_pressedLink.clear();
    m_selecting = false;
    offerSelection();
    update();
}

void WriterReadText::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::Copy) {
        copy();
        event->accept();
    } else if (event == QKeySequence::SelectAll) {
        selectAll();
        event->accept();
    } else {
        // Keys not handled here go to the base class, which ignores them so that a parent can act
        // on them.
        QWidget::keyPressEvent(event);
    }
}

void WriterReadText::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *copyAction = menu.addAction(QStringLiteral("Copy"), this, &WriterReadText::copy);
    copyAction->setEnabled(m_selection.hasSelection());
    menu.addAction(QStringLiteral("Select All"), this, &WriterReadText::selectAll);
    // exec() blocks until the menu closes, so the menu can live on the stack. The focus lost to it
    // has the popup reason, which keeps the selection for Copy.
    menu.exec(event->globalPos());
}

void WriterReadText::focusOutEvent(QFocusEvent *event)
{
    // Selecting in another block ends the selection here; a context menu or another window does not.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason
        && m_selection.hasSelection()) {
        m_selection.clearSelection();
        update();
    }
    QWidget::focusOutEvent(event);
}

void WriterReadText::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Link and quotation colours are taken from the palette when the text is built.
    if (event->type() == QEvent::PaletteChange)
        build();
}
