/*
 * Centres a content widget on a card of fixed width and paints all that lies behind it: window
 * fill, glow, shadow and the card's face. The card is a bare child widget; its look comes from the
 * parent's paintEvent, which reads the card's geometry. An event filter on the card refits its
 * height when its layout changes and repaints the shadow's area when it moves or resizes. The
 * blurred shadow is kept as an image and made anew only for another card size.
 */
#include "viewkit/Backdrop.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "viewkit/Theme.h"
#include "viewkit/VisualEffect.h"

namespace {

constexpr int shadowBlur = 24;
constexpr int shadowOffset = 10;
constexpr qreal shadowOpacity = 0.12;

// Three box blurs of the alpha channel in each direction come close to a Gaussian.
void blurAlpha(QImage &image, int radius)
{
    const int width = image.width();
    const int height = image.height();
    // For a radius of 24 the box is 8, a window of 17 pixels; three passes spread the edge by 24,
    // just the margin that shadow() leaves around the card.
    const int box = qMax(1, radius / 3);
    // Holds a copy of the row or column, because the pixels are overwritten while later sums still
    // need the old values.
    QVector<int> line(qMax(width, height));
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height; ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < width; ++x)
                line[x] = qAlpha(row[x]);
            int sum = 0;
            for (int x = -box; x <= box; ++x)
                sum += line[qBound(0, x, width - 1)];
            for (int x = 0; x < width; ++x) {
                row[x] = qRgba(0, 0, 0, sum / (2 * box + 1));
                // Slides the window instead of summing it again: at x = 0 with a box of 8, line[9]
                // comes in and line[0] goes out. The clamped indexes repeat the edge pixels, as in
                // the first sum.
                sum += line[qMin(x + box + 1, width - 1)] - line[qMax(x - box, 0)];
            }
        }
        for (int x = 0; x < width; ++x) {
            for (int y = 0; y < height; ++y)
                line[y] = qAlpha(reinterpret_cast<const QRgb *>(image.constScanLine(y))[x]);
            int sum = 0;
            for (int y = -box; y <= box; ++y)
                sum += line[qBound(0, y, height - 1)];
            for (int y = 0; y < height; ++y) {
                reinterpret_cast<QRgb *>(image.scanLine(y))[x] = qRgba(0, 0, 0, sum / (2 * box + 1));
                sum += line[qMin(y + box + 1, height - 1)] - line[qMax(y - box, 0)];
            }
        }
    }
}

} // namespace

Backdrop::Backdrop(QWidget *content, QWidget *parent) : QWidget(parent), m_content(content)
{
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("card"));
    m_card->setFixedWidth(cardWidth);
    auto *cardLayout = new QVBoxLayout(m_card);
    cardLayout->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    // The layout makes the card the content's parent, so the content is destroyed with it.
    cardLayout->addWidget(content);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addStretch(1);
    layout->addWidget(m_card, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    m_card->installEventFilter(this);
    fitCard();
}

bool Backdrop::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_card) {
        if (event->type() == QEvent::LayoutRequest)
            fitCard();
        // The shadow reaches past the card, which only repaints its own old and new area.
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            const QRect card = m_card->geometry();
            // Skips the update when an earlier event already covered this geometry, as when a move
            // and a resize come together.
            if (card != m_cardSeen) {
                update(shadowRect(m_cardSeen).united(shadowRect(card)));
                m_cardSeen = card;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

QRect Backdrop::shadowRect(const QRect &card)
{
    // m_cardSeen starts out empty; an empty result adds nothing to the united area.
    if (card.isEmpty())
        return {};
    // Has to stay as large as the image from shadow(), which is drawn here unscaled. A 400 by 300
    // card at (0, 0) gives 448 by 348 at (-24, -14).
    return card.adjusted(-shadowBlur, shadowOffset - shadowBlur, shadowBlur, shadowOffset + shadowBlur);
}

void Backdrop::fitCard()
{
    QLayout *layout = m_card->layout();
    // Content such as wrapped text has a height that depends on the width, so it is asked for at
    // the card's width.
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(cardWidth) : layout->totalSizeHint().height();
    // Setting the height only when it differs keeps a layout request from setting off another.
    if (m_card->minimumHeight() != height || m_card->maximumHeight() != height)
        m_card->setFixedHeight(height);
}

const QImage &Backdrop::shadow(const QSize &card)
{
    if (m_shadowFor == card)
        return m_shadow;
    m_shadowFor = card;
    m_shadow = QImage(card + QSize(2 * shadowBlur, 2 * shadowBlur), QImage::Format_ARGB32_Premultiplied);
    m_shadow.fill(Qt::transparent);
    {
        // The inner block ends the painter before blurAlpha() works on the image's pixels.
        QPainter painter(&m_shadow);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, qRound(255 * shadowOpacity)));
        painter.drawRoundedRect(QRectF(QPointF(shadowBlur, shadowBlur), QSizeF(card)), cardRadius, cardRadius);
    }
    blurAlpha(m_shadow, shadowBlur);
    return m_shadow;
}

void Backdrop::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette colors = palette();
    painter.fillRect(rect(), VisualEffect::fill(VisualEffect::Material::windowBackground, colors));

    // The glow: the accent colour at 18% at the middle of the top edge, gone 520 points out.
    const QPointF top(width() / 2.0, 0);
    QRadialGradient glow(top, 520, top, 10);
    // The active group is named so that the glow stays the same when the window loses focus.
    QColor accent = colors.color(QPalette::Active, QPalette::Highlight);
    accent.setAlphaF(0.18);
    glow.setColorAt(0, accent);
    // Fades to the accent itself at zero alpha, so the hue holds to the end.
    accent.setAlphaF(0);
    glow.setColorAt(1, accent);
    painter.fillRect(rect(), glow);

    const QRect card = m_card->geometry();
    // Drawn before the card, whose face covers the middle of the shadow.
    painter.drawImage(shadowRect(card).topLeft(), shadow(card.size()));

    // The card: a lighter material than the window, with a hairline edge drawn inside it.
    const QRectF frame(card);
    QColor material = Theme::isDark(colors) ? colors.color(QPalette::Window).lighter(118) : colors.color(QPalette::Base);
    material.setAlphaF(0.94);
    QColor separator = colors.color(QPalette::WindowText);
    separator.setAlphaF(Theme::isDark(colors) ? 0.16 : 0.10);
    painter.setPen(Qt::NoPen);
    painter.setBrush(material);
    painter.drawRoundedRect(frame, cardRadius, cardRadius);
    painter.setPen(QPen(separator, 1));
    painter.setBrush(Qt::NoBrush);
    // A 1-wide pen straddles its path, so half a point of inset keeps the line inside the card;
    // the radius shrinks equally to stay concentric.
    painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), cardRadius - 0.5, cardRadius - 0.5);
}
