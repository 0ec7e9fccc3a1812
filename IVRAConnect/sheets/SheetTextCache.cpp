/*
 * Looks a text up in the newer generation, then in the older one, and lays it out only when both
 * miss, keeping the result under its text and style.
 */
#include "sheets/SheetTextCache.h"

#include <QTextOption>
#include <cmath>

SheetTextCache::Text SheetTextCache::get(const QString &text, const Style &style)
{
    Key key {text, style};
    if (const auto found = m_texts.constFind(key); found != m_texts.cend())
        return *found;
    if (m_texts.size() >= limit) {
        m_older = std::move(m_texts);
        m_texts = {};
    }
    if (const auto found = m_older.constFind(key); found != m_older.cend()) {
        // The entry also stays in the older generation until the next turnover, so size() counts
        // such a text twice.
        const Text kept = *found;
        m_texts.insert(std::move(key), kept);
        return kept;
    }

    QFont font = style.face->font;
    if (style.underline)
        font.setUnderline(true);
    if (style.strike)
        font.setStrikeOut(true);
    Text laid;
    laid.font = font;
    laid.text.setText(text);
    laid.text.setTextFormat(Qt::PlainText);
    laid.text.setPerformanceHint(QStaticText::AggressiveCaching);
    if (style.wrapWidth > 0) {
        QTextOption option(style.align);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        laid.text.setTextOption(option);
        laid.text.setTextWidth(style.wrapWidth);
    }
    // Prepared with the decorated font that is handed back, because QStaticText lays the text out
    // again when it is drawn with another font.
    laid.text.prepare(QTransform(), font);
    const QSizeF size = laid.text.size();
    laid.width = style.wrapWidth > 0 ? size.width() : style.face->metrics.horizontalAdvance(text);
    laid.height = style.wrapWidth > 0 ? size.height() : std::ceil(style.face->metrics.ascent() + style.face->metrics.descent() + style.face->metrics.leading());
    m_texts.insert(std::move(key), laid);
    return laid;
}
