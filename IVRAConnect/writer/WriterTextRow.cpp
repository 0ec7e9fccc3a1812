// The text row: marker and quotation bar drawn beside the content, sized by the content's height for its width.
#include "writer/WriterTextRow.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

#include "viewkit/Theme.h"

WriterTextRow::WriterTextRow(const WriterBlock &block, std::optional<int> number, QWidget *content, QWidget *parent)
    : QWidget(parent), m_content(content)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (m_content)
        m_content->setParent(this);
    // m_marker starts empty and m_quote false, so for a plain paragraph this call returns early
    // and the first resize event places the content.
    setBlock(block, number);
}

QString WriterTextRow::markerFor(const WriterBlock &block, std::optional<int> number)
{
    if (block.type == u"bullet")
        return QStringLiteral("•");
    if (block.type == u"numbered")
        return QString::number(number.value_or(1)) + QLatin1Char('.');
    return {};
}

void WriterTextRow::setBlock(const WriterBlock &block, std::optional<int> number)
{
    const QString marker = markerFor(block, number);
    const bool quote = block.type == u"quote";
    if (marker == m_marker && quote == m_quote)
        return;
    m_marker = marker;
    m_quote = quote;
    // The height counts the space above the marker: with the default offset of 2 and a font 21 px
    // high it is 23.
    m_markerHeight = m_marker.isEmpty() ? 0 : m_markerOffset + QFontMetrics(markerFont()).height();
    // A hidden row is placed by its resize event when it is shown: measuring the content now
    // would lay its text out at a width it may never get.
    if (isVisible())
        place();
    updateGeometry();
    update();
}

QFont WriterTextRow::markerFont() const
{
    QFont font = Theme::font(Theme::TextStyle::body);
    font.setPixelSize(17);
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    font.setFeature(QFont::Tag("tnum"), 1);  // digits of equal width, so "9." and "10." line up
#endif
    return font;
}

int WriterTextRow::contentOffset() const
{
    // A quotation moves its content by 14, a list item by 24 + 6 = 30. One block has one type, so
    // the two never add up.
    return (m_quote ? quoteIndent : 0) + (m_marker.isEmpty() ? 0 : markerWidth + spacing);
}

int WriterTextRow::contentHeight(int width) const
{
    if (!m_content)
        return 0;
    // A widget without height-for-width support counts as -1 here and falls back to its size hint,
    // as does one that answers with a negative height.
    int height = m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : -1;
    if (height < 0)
        height = m_content->sizeHint().height();
    return qMax(height, m_content->minimumHeight());
}

int WriterTextRow::heightForWidth(int width) const
{
    // The content is measured at the width it will really get: a bullet row 300 wide asks for the
    // height at 270. The marker's height is the floor, so an empty item still shows its marker
    // whole.
    return qMax(contentHeight(qMax(0, width - contentOffset())), m_markerHeight);
}

QSize WriterTextRow::sizeHint() const
{
    const int width = contentOffset() + (m_content ? m_content->sizeHint().width() : 0);
    return QSize(width, heightForWidth(width));
}

QSize WriterTextRow::minimumSizeHint() const
{
    const int width = contentOffset() + (m_content ? qMax(0, m_content->minimumSizeHint().width()) : 0);
    return QSize(width, m_markerHeight);
}

QRect WriterTextRow::leading(const QRect &rect) const
{
    // Rectangles are worked out from the leading edge and mirrored here for right-to-left layouts:
    // in a row 300 wide, a marker at 0 to 24 moves to 276 to 300.
    return QStyle::visualRect(layoutDirection(), this->rect(), rect);
}

QRect WriterTextRow::markerRect() const
{
    if (m_marker.isEmpty())
        return {};
    const int left = m_quote ? quoteIndent : 0;
    // m_markerHeight includes the offset, so it is taken off again to leave the font's height
    // alone.
    return leading(QRect(left, m_markerOffset, markerWidth, m_markerHeight - m_markerOffset));
}

QRect WriterTextRow::quoteBarRect() const
{
    return m_quote ? leading(QRect(0, 0, quoteBarWidth, height())) : QRect();
}

QRect WriterTextRow::contentRect() const
{
    const int offset = contentOffset();
    return leading(QRect(offset, 0, qMax(0, width() - offset), contentHeight(qMax(0, width() - offset))));
}

void WriterTextRow::place()
{
    if (m_content)
        m_content->setGeometry(contentRect());
}

bool WriterTextRow::event(QEvent *event)
{
    // The content's own size changed (it has no layout above it but this row).
    if (event->type() == QEvent::LayoutRequest) {
        // A new content height must be applied here, since the row's own width has not changed and
        // no resize event may follow. updateGeometry() then passes the news up to the layout that
        // holds the row.
        place();
        updateGeometry();
        return true;
    }
    // A change of direction mirrors the content without resizing the row, so it has to be placed
    // again.
    if (event->type() == QEvent::LayoutDirectionChange)
        place();
    return QWidget::event(event);
}

void WriterTextRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void WriterTextRow::paintEvent(QPaintEvent *)
{
    if (m_marker.isEmpty() && !m_quote)
        return;
    QPainter painter(this);
    if (m_quote) {
        QColor bar = Theme::secondaryText(palette());
        // Scaling the alpha instead of setting it keeps a theme colour that is already translucent
        // in proportion.
        bar.setAlphaF(bar.alphaF() * 0.45);
        painter.fillRect(quoteBarRect(), bar);
    }
    if (!m_marker.isEmpty()) {
        painter.setFont(markerFont());
        painter.setPen(palette().color(QPalette::Text));
        // The text sits against the content: right-aligned normally, turned to the left in a
        // right-to-left layout.
        const Qt::Alignment trailing = QStyle::visualAlignment(layoutDirection(), Qt::AlignRight);
        painter.drawText(markerRect(), int(trailing | Qt::AlignTop), m_marker);
    }
}

void WriterTextRow::setMarkerOffset(int offset)
{
    if (offset == m_markerOffset)
        return;
    m_markerOffset = offset;
    // Only the marker's rectangle and the least height depend on the offset. The content's
    // position does not, so place() is not needed.
    m_markerHeight = m_marker.isEmpty() ? 0 : m_markerOffset + QFontMetrics(markerFont()).height();
    updateGeometry();
    update();
}
