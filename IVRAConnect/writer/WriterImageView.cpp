// The image block's view: the picture fitted to the width and rounded, a spinner, or the failure line.
#include "writer/WriterImageView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QCoroTask>

#include "viewkit/Icons.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/Theme.h"
#include "writer/WriterImages.h"

namespace {

const QString imageFailureText = QStringLiteral("The image could not be loaded.");
constexpr int failureIconSide = 16;
constexpr int failureGap = 6;

// The picture is one element named by its alt text; the spinner inside it is not announced.
class WriterImageAccessible : public QAccessibleWidget {
public:
    explicit WriterImageAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Graphic) { }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
};

// Qt offers each installed factory the object's class name and the object; a null return passes
// the object on to the next factory, so other widgets keep their usual interface.
QAccessibleInterface *writerImageAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1StringView("WriterImageView") && object && object->isWidgetType())
        return new WriterImageAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

WriterImageView::WriterImageView(WriterImages *images, const QString &imageId, const QString &alt, QWidget *parent)
    : QWidget(parent), m_images(images), m_imageId(imageId), m_alt(alt)
{
    // The static's initialiser runs once per process, so the factory is installed a single time
    // however many views are made.
    static const bool accessibleInstalled = (QAccessible::installFactory(writerImageAccessible), true);
    Q_UNUSED(accessibleInstalled);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a layout would not ask heightForWidth(), and the height would not follow
    // the width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_spinner = new ProgressSpinner(ProgressSpinner::Size::small, this);
    if (m_images) {
        // The signal comes for every image of the document, so the id is compared. It is compared
        // with the id held now: after setImage() a late result for the old id is ignored.
        connect(m_images, &WriterImages::imageChanged, this, [this](const QString &changed) {
            if (changed == m_imageId)
                refresh();
        });
    }
    refresh();
}

WriterImageView::~WriterImageView() = default;

void WriterImageView::setImage(const QString &imageId, const QString &alt)
{
    // Compared before the id is overwritten. A hidden view does not load here; showEvent() does it
    // once the view appears.
    const bool newImage = imageId != m_imageId;
    m_imageId = imageId;
    m_alt = alt;
    refresh();
    if (newImage && isVisible())
        startLoad();
}

WriterImageView::State WriterImageView::state() const
{
    // A loader that is gone counts as failed, so code that has seen State::loaded may use m_images
    // and its image without another check.
    if (!m_images)
        return State::failed;
    if (m_images->loaded(m_imageId))
        return State::loaded;
    // An id neither loaded nor failed counts as loading, even before its download began. A failed
    // id stays in the failed set during a retry, so the failure line remains until the retry
    // succeeds.
    return m_images->failed(m_imageId) ? State::failed : State::loading;
}

QSize WriterImageView::fittedSize(QSize picture, int width)
{
    if (picture.isEmpty() || width <= 0)
        return {};
    // The tightest limit wins and 1.0 prevents enlarging: 1600×1200 at width 800 gives min(1, 0.5,
    // 0.32), so 512×384. The lower bound of 1 keeps very flat pictures visible: 4000×2 at width
    // 400 would otherwise round to a height of 0.
    const qreal scale = std::min({1.0, qreal(width) / picture.width(), qreal(maxPictureHeight) / picture.height()});
    return QSize(qMax(1, qRound(picture.width() * scale)), qMax(1, qRound(picture.height() * scale)));
}

QRect WriterImageView::pictureRect() const
{
    if (state() != State::loaded)
        return {};
    const QRect fitted(QPoint(0, 0), fittedSize(m_images->loaded(m_imageId)->size(), width()));
    // The rectangle is built at the left edge, and visualRect() mirrors it to the right edge in
    // right-to-left layouts.
    return QStyle::visualRect(layoutDirection(), rect(), fitted);
}

QRect WriterImageView::failureTextRect(int width) const
{
    const int left = failureIconSide + failureGap;
    // The 10000 only leaves the wrapped text room to grow downwards. Widths of 22 or less still
    // give the text one pixel, never an empty or negative rectangle.
    const QRect bounds = fontMetrics().boundingRect(QRect(left, 0, qMax(1, width - left), 10000),
                                                    Qt::AlignLeft | Qt::TextWordWrap, imageFailureText);
    return QRect(left, 0, qMax(1, width - left), qMax(bounds.height(), failureIconSide));
}

int WriterImageView::heightForWidth(int width) const
{
    switch (state()) {
    case State::loaded: return fittedSize(m_images->loaded(m_imageId)->size(), width).height();
    case State::failed: return failureTextRect(width).height();
    case State::loading: return loadingHeight;
    }
    return loadingHeight;
}

QSize WriterImageView::sizeHint() const
{
    switch (state()) {
    case State::loaded: {
        const QSize own = m_images->loaded(m_imageId)->size();
        // Offering the picture its own width leaves just the height limit to shrink it: 1600×1200
        // hints 512×384.
        return fittedSize(own, own.width());
    }
    case State::failed: {
        const int width = failureIconSide + failureGap + fontMetrics().horizontalAdvance(imageFailureText);
        return QSize(width, heightForWidth(width));
    }
    case State::loading: return QSize(m_spinner->sizeHint().width(), loadingHeight);
    }
    return {};
}

QSize WriterImageView::minimumSizeHint() const
{
    // Narrower than its hint is fine: the picture scales down and the failure line wraps.
    return QSize(state() == State::loading ? m_spinner->sizeHint().width() : failureIconSide, 1);
}

void WriterImageView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Cheap to repeat at each show: load() returns at once for an image loaded or on its way, and
    // tries a failed one again.
    startLoad();
}

void WriterImageView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeSpinner();
}

void WriterImageView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        placeSpinner();
}

void WriterImageView::startLoad()
{
    if (!m_images)
        return;
    // Nothing to wait for here: the loader's signal redraws the view, which may be gone by then.
    QCoro::Task<> loading = m_images->load(m_imageId);
    Q_UNUSED(loading);
}

void WriterImageView::refresh()
{
    setAccessibleName(m_alt.isEmpty() ? QStringLiteral("Image") : m_alt);
    const State now = state();
    setProperty("symbol", now == State::failed ? QStringLiteral("photo") : QString());
    m_spinner->setVisible(now == State::loading);
    placeSpinner();
    // The states differ in height, so the layout has to ask for the hints again; update() alone
    // would repaint in the old geometry.
    updateGeometry();
    update();
}

void WriterImageView::placeSpinner()
{
    const QSize side = m_spinner->sizeHint();
    // Centred in the loading height, not in the widget's: a spinner 16 high sits at y = 22 of 60.
    const QRect at(QPoint(0, (loadingHeight - side.height()) / 2), side);
    m_spinner->setGeometry(QStyle::visualRect(layoutDirection(), rect(), at));
}

void WriterImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const State now = state();
    if (now == State::loaded)
        paintPicture(painter);
    else if (now == State::failed)
        paintFailure(painter);
}

void WriterImageView::paintPicture(QPainter &painter)
{
    // paintEvent() calls this only in State::loaded, so the optional holds an image. The copy
    // shares its pixels.
    const QImage image = *m_images->loaded(m_imageId);
    const QRect target = pictureRect();
    if (target.isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    // Device pixels, so the picture stays sharp on dense screens: 512×384 at ratio 2 is prepared
    // as 1024×768.
    const QSize pixels = (QSizeF(target.size()) * ratio).toSize();
    // Repaints reuse the pixmap until the pixel size or the image changes; the cache key tells two
    // images of equal size apart.
    if (m_rounded.isNull() || m_rounded.size() != pixels || m_roundedFrom != image.cacheKey()) {
        // Scaled once per size and rounded through the brush, so the corners are antialiased.
        const QImage scaled = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QImage rounded(pixels, QImage::Format_ARGB32_Premultiplied);
        rounded.fill(Qt::transparent);
        QPainter shaper(&rounded);
        shaper.setRenderHint(QPainter::Antialiasing);
        shaper.setPen(Qt::NoPen);
        // The brush's texture starts at the origin and is exactly as large as the rectangle, so it
        // fills it once without tiling.
        shaper.setBrush(scaled);
        shaper.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(pixels)), cornerRadius * ratio, cornerRadius * ratio);
        shaper.end();
        m_rounded = QPixmap::fromImage(rounded);
        // With the ratio set, drawPixmap() shows the 1024×768 pixels at 512×384 again.
        m_rounded.setDevicePixelRatio(ratio);
        m_roundedFrom = image.cacheKey();
    }
    painter.drawPixmap(target.topLeft(), m_rounded);
}

void WriterImageView::paintFailure(QPainter &painter)
{
    const QColor secondary = Theme::secondaryText(palette());
    const QRect text = QStyle::visualRect(layoutDirection(), rect(), failureTextRect(width()));
    const int lineHeight = fontMetrics().height();
    const QRect icon(0, qMax(0, (lineHeight - failureIconSide) / 2), failureIconSide, failureIconSide);
    Icons::icon(QStringLiteral("photo"), secondary).paint(&painter, QStyle::visualRect(layoutDirection(), rect(), icon));
    painter.setPen(secondary);
    // visualAlignment() returns an absolute side, so the painter does not mirror it a second time.
    painter.drawText(text, int(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft)) | Qt::AlignTop | Qt::TextWordWrap,
                     imageFailureText);
}
