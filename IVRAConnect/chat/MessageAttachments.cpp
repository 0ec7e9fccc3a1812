// MessageAttachments: picture tiles, file chips and their shared context menu.
#include "chat/MessageAttachments.h"

#include <QBoxLayout>
#include <QFocusEvent>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <algorithm>

#include "viewkit/Format.h"
#include "viewkit/Icons.h"
#include "viewkit/ImageCache.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

// The tiles side by side, wrapping onto a new line where the width runs out.
class PictureRow final : public QWidget {
public:
    explicit PictureRow(QWidget *parent) : QWidget(parent)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // The height depends on how many lines the tiles need, so the surrounding layout has to
        // ask for it at each width.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void add(QWidget *tile)
    {
        // No layout holds the tiles; place() moves them by hand. They have to be children of this
        // widget for those positions to count, and updateGeometry makes the outer layout ask for
        // the size again.
        tile->setParent(this);
        m_tiles.append(tile);
        updateGeometry();
    }

    bool hasHeightForWidth() const override { return true; }
    // The layout may try several widths before settling on one, so a question about height must
    // not move anything.
    int heightForWidth(int width) const override { return place(width, false); }
    QSize sizeHint() const override
    {
        // The preferred width puts all tiles on one line, with a gap before each but the first.
        // Two tiles of 150 ask for 300 plus one spacing, and place() fits exactly that width
        // without wrapping.
        int width = 0;
        for (QWidget *tile : m_tiles)
            width += tile->sizeHint().width() + (width ? MessageAttachments::spacing : 0);
        return {width, place(width, false)};
    }
    QSize minimumSizeHint() const override
    {
        // The row can shrink to the width of one tile, with all of them stacked. The first stands
        // for the rest because MessageAttachments gives them one common size.
        const QSize tile = m_tiles.isEmpty() ? QSize() : m_tiles.first()->sizeHint();
        return {tile.width(), heightForWidth(tile.width())};
    }

protected:
    void resizeEvent(QResizeEvent *) override { place(width(), true); }

private:
    // Lays the tiles out in `width`, moving them when asked; gives the height used.
    int place(int width, bool move) const
    {
        int x = 0;
        int y = 0;
        int line = 0;
        for (QWidget *tile : m_tiles) {
            const QSize size = tile->sizeHint();
            // With three 150 by 110 tiles in a width of 400, where the second still fits, the
            // third wraps to x = 0 and y = 110 plus the spacing. The test for x > 0 lets a tile
            // wider than the row stay on its line instead of leaving an empty line above it.
            if (x > 0 && x + size.width() > width) {
                x = 0;
                y += line + MessageAttachments::spacing;
                line = 0;
            }
            if (move)
                tile->setGeometry(QRect(QPoint(x, y), size));
            x += size.width() + MessageAttachments::spacing;
            // The tallest tile so far sets the height of the line.
            line = std::max(line, size.height());
        }
        // `y` is the top of the last line, so its height is still to be added. Without tiles the
        // result is 0.
        return y + line;
    }

    QList<QWidget *> m_tiles;
};

// One line of a file name, shortened in the middle when it does not fit, so the extension stays.
class NameLabel final : public QLabel {
public:
    NameLabel(QString text, QWidget *parent) : QLabel(parent), m_text(std::move(text))
    {
        setTextFormat(Qt::PlainText);
        // The label takes whatever width the layout gives it. If its text counted, a long name
        // would ask for its full width, and each shortened text set in resizeEvent would change
        // the request again.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The full name stays readable here when the line is shortened.
        setToolTip(m_text);
        QLabel::setText(m_text);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // Shortens the stored name, not the text on show, so the full name returns when the label
        // grows.
        QLabel::setText(fontMetrics().elidedText(m_text, Qt::ElideMiddle, std::max(width(), 0)));
    }

private:
    QString m_text;
};

// Runs one of the file actions, when it was given.
void run(const std::function<void(const Attachment &)> &action, const Attachment &attachment)
{
    // Each file action is optional; calling an empty std::function would throw.
    if (action)
        action(attachment);
}

// The file menu on a right click (or the menu key) anywhere on `widget`.
void connectMenu(QWidget *widget, const Attachment &attachment, const FileActions &files)
{
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    // The lambda holds copies of the attachment and the actions, so it does not depend on the
    // caller's objects. The widget is the context, which ends the connection with it.
    QObject::connect(widget, &QWidget::customContextMenuRequested, widget, [widget, attachment, files](const QPoint &at) {
        QMenu *menu = MessageAttachments::fileMenu(attachment, files, widget);
        // popup() returns at once, so the menu can't be deleted here. It removes itself when it
        // closes, and the next request builds a new one.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(widget->mapToGlobal(at));
    });
}

// The rounded shape of tiles and chips.
QPainterPath roundedShape(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Their 1-point border, drawn inside the shape.
void strokeInside(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color)
{
    painter.setPen(QPen(color, 1));
    painter.setBrush(Qt::NoBrush);
    // The path moves in by half the pen's width and the radius shrinks by the same amount, so the
    // border runs parallel to the outer shape.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
}

} // namespace

// ---- Picture tiles ----------------------------------------------------------------------------

AttachmentPicture::AttachmentPicture(Attachment attachment, QString url, QSize size, ImageCache *images, QWidget *parent)
    : QAbstractButton(parent), m_attachment(std::move(attachment)), m_url(std::move(url)), m_size(size)
{
    setFixedSize(m_size);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(m_attachment.fileName);
    setAccessibleName(QStringLiteral("Picture ") + m_attachment.fileName + QStringLiteral(". Open"));
    load(images);
}

void AttachmentPicture::load(ImageCache *images)
{
    // Without a cache the tile keeps showing its placeholder.
    if (!images)
        return;
    // A picture already in the cache is there for the first paint, and no request is started.
    m_image = images->cached(m_url);
    if (!m_image.isNull())
        return;
    // Ends with this tile (the context) when it goes first.
    QCoro::connect(images->image(m_url), this, [this](const QImage &image) {
        // A null image needs no handling of its own: paintEvent tests for it and goes on drawing
        // the placeholder.
        m_image = image;
        // The scaled copy belongs to the previous image. Dropping it makes scaled() build a new
        // one at the next paint.
        m_scaled = QPixmap();
        update();
    });
}

void AttachmentPicture::focusInEvent(QFocusEvent *event)
{
    // Only focus that arrives by Tab or Shift+Tab shows the ring. Focus for another reason, such
    // as the window becoming active again, clears the flag.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

const QPixmap &AttachmentPicture::scaled()
{
    const qreal ratio = devicePixelRatioF();
    // Works in device pixels to stay sharp: a 150 by 110 tile at a ratio of 1.5 needs 225 by 165.
    // A move to a screen with another ratio changes this size and so renews the stored copy.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_scaled.isNull() || m_scaled.size() != pixels) {
        // Filling the frame: scaled to cover it, the overflow cut off evenly.
        const QImage cover = m_image.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // A square picture for a 150 by 110 tile at ratio 1 is scaled to 150 by 150. The cut
        // starts at (0, 20), dropping 20 rows above and 20 below.
        const QRect middle(QPoint((cover.width() - pixels.width()) / 2, (cover.height() - pixels.height()) / 2), pixels);
        m_scaled = QPixmap::fromImage(cover.copy(middle));
        // Marks the pixmap as high resolution, so drawing it at (0, 0) covers the tile's logical
        // size and not a multiple of it.
        m_scaled.setDevicePixelRatio(ratio);
    }
    return m_scaled;
}

void AttachmentPicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF frame = rect();
    // Cuts the picture, the placeholder and the pressed shade to the same rounded corners.
    painter.setClipPath(roundedShape(frame, radius));
    if (m_image.isNull()) {
        painter.fillRect(frame, Theme::quaternaryFill(palette()));
        const int side = 28;
        const QRect mark(rect().center() - QPoint(side / 2, side / 2), QSize(side, side));
        Icons::icon(QStringLiteral("photo"), Theme::tertiaryText(palette())).paint(&painter, mark);
    } else {
        // scaled() is reached only with an image present; it does not check for a null one itself.
        painter.drawPixmap(QPointF(0, 0), scaled());
    }
    if (isDown()) {
        QColor shade = palette().color(QPalette::WindowText);
        shade.setAlphaF(0.12);
        painter.fillRect(frame, shade);
    }
    // The border is drawn without the clip, so its own smoothing shapes the edge.
    painter.setClipping(false);
    strokeInside(painter, frame, radius, Theme::separator(palette()));
    if (hasFocus() && m_keyboardFocus) {
        // strokeInside has left the painter without a brush, and the ring depends on that: a brush
        // set in between would fill over the picture.
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
}

// ---- File chips -------------------------------------------------------------------------------

AttachmentChip::AttachmentChip(Attachment attachment, FileActions files, QWidget *parent)
    : QFrame(parent), m_attachment(std::move(attachment))
{
    setObjectName(QStringLiteral("fileChip"));
    setMaximumWidth(maximumWidth);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const QString name = m_attachment.fileName;
    const QString type = MessageAttachments::fileType(name);

    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("fileIcon"));
    m_icon->setFixedSize(28, 28);
    // drawIcon reads the type back from this property, so it has to be set before the call below
    // and on every later redraw.
    m_icon->setProperty("contentType", type);
    drawIcon();

    auto *title = new NameLabel(name, this);
    title->setObjectName(QStringLiteral("fileName"));
    title->setFont(Theme::font(Theme::TextStyle::callout, QFont::Medium));
    auto *size = new QLabel(Format::fileSize(m_attachment.size), this);
    size->setObjectName(QStringLiteral("fileSize"));
    size->setFont(Theme::font(Theme::TextStyle::caption));
    // The window text's roles, whatever background the message list paints: shades follow them.
    title->setForegroundRole(QPalette::WindowText);
    size->setForegroundRole(QPalette::WindowText);
    Shade::set(size, Shade::secondary);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(title);
    texts->addWidget(size);

    const auto button = [this](const QString &objectName, const QString &symbol, const QString &tip, const QString &label) {
        auto *tool = new QToolButton(this);
        tool->setObjectName(objectName);
        tool->setAutoRaise(true);
        tool->setIconSize(QSize(18, 18));
        tool->setCursor(Qt::PointingHandCursor);
        Icons::apply(tool, symbol);
        tool->setToolTip(tip);
        tool->setAccessibleName(label);
        return tool;
    };
    m_preview = button(QStringLiteral("previewFile"), QStringLiteral("eye"), QStringLiteral("Preview"),
                       QStringLiteral("Preview ") + name);
    m_save = button(QStringLiteral("saveFile"), QStringLiteral("arrow.down.circle"), QStringLiteral("Save"),
                    QStringLiteral("Save ") + name);
    // The handlers work on copies and do not touch the chip's members. The chip is only the
    // context that ends the connections.
    const Attachment shown = m_attachment;
    connect(m_preview, &QToolButton::clicked, this, [files, shown] { run(files.preview, shown); });
    connect(m_save, &QToolButton::clicked, this, [files, shown] { run(files.save, shown); });
    // A double click arrives as this signal and takes the same path as the preview button.
    connect(this, &AttachmentChip::previewRequested, this, [files, shown] { run(files.preview, shown); });

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(10);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    // The texts take the spare width, which keeps both buttons at the right edge and lets the name
    // shorten first.
    row->addLayout(texts, 1);
    row->addSpacing(8);
    row->addWidget(m_preview, 0, Qt::AlignVCenter);
    row->addWidget(m_save, 0, Qt::AlignVCenter);
    connectMenu(this, m_attachment, files);
}

void AttachmentChip::drawIcon()
{
    // The desktop theme's icon for the type, else a bundled symbol in the secondary shade.
    const QMimeType mime = QMimeDatabase().mimeTypeForName(m_icon->property("contentType").toString());
    // Tries the exact icon, then the one for the type's family, then the bundled symbol. The
    // `symbol` property is set only in the last case.
    QIcon icon = QIcon::fromTheme(mime.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(mime.genericIconName());
    if (icon.isNull()) {
        const QString symbol = MessageAttachments::symbolFor(mime.name());
        m_icon->setProperty("symbol", symbol);
        // The colour is fixed into the icon here, which is why changeEvent draws it again when the
        // palette changes.
        icon = Icons::icon(symbol, Theme::secondaryText(palette()));
    }
    // Asks for 28 logical points at the screen's ratio, so 56 device pixels at a ratio of 2.
    m_icon->setPixmap(icon.pixmap(QSize(28, 28), devicePixelRatioF()));
}

void AttachmentChip::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (Shade::isPaletteChange(event)) {
        Shade::refresh(this);
        drawIcon();
    }
}

void AttachmentChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = rect();
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.04);
    painter.fillPath(roundedShape(frame, radius), fill);
    strokeInside(painter, frame, radius, Theme::separator(palette()));
}

void AttachmentChip::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Only the left button opens the preview; the others keep the frame's normal handling.
    if (event->button() == Qt::LeftButton) {
        Q_EMIT previewRequested();
        event->accept();
        return;
    }
    QFrame::mouseDoubleClickEvent(event);
}

// ---- The view ---------------------------------------------------------------------------------

MessageAttachments::MessageAttachments(QList<Attachment> attachments, FileActions files, ImageCache *images,
                                       QWidget *parent)
    : QWidget(parent), m_attachments(std::move(attachments)), m_files(std::move(files))
{
    setObjectName(QStringLiteral("attachments"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 0);
    column->setSpacing(spacing);

    // Counted before any tile is made, because the size of each depends on how many there are.
    const int pictureCount = int(std::count_if(m_attachments.cbegin(), m_attachments.cend(), isPicture));
    if (pictureCount > 0) {
        auto *row = new PictureRow(this);
        row->setObjectName(QStringLiteral("pictures"));
        const QSize tile = tileSize(pictureCount);
        for (const Attachment &attachment : std::as_const(m_attachments)) {
            if (!isPicture(attachment))
                continue;
            // The address function is optional like the other file actions, but it returns a value
            // and so can't go through run().
            const QString url = m_files.address ? m_files.address(attachment.id) : QString();
            auto *picture = new AttachmentPicture(attachment, url, tile, images, row);
            // A local copy lets the lambda capture the actions by value without holding on to this
            // view.
            const FileActions actions = m_files;
            connect(picture, &QAbstractButton::clicked, picture, [actions, attachment] { run(actions.preview, attachment); });
            connectMenu(picture, attachment, m_files);
            row->add(picture);
            m_pictures.append(picture);
        }
        column->addWidget(row);
    }
    // A second pass puts the files below all pictures, whatever the order of the message: file,
    // picture, file is shown as the picture and then the two files, each group in its original
    // order.
    for (const Attachment &attachment : std::as_const(m_attachments)) {
        if (isPicture(attachment))
            continue;
        auto *chip = new AttachmentChip(attachment, m_files, this);
        // Aligned left, a chip keeps its own width instead of stretching across the column.
        column->addWidget(chip, 0, Qt::AlignLeft);
        m_chips.append(chip);
    }
}

bool MessageAttachments::isPicture(const Attachment &attachment)
{
    // Goes by the content type that came with the attachment, whereas a chip's icon goes by the
    // file name. A file named like a picture but sent with another type is therefore shown as a
    // chip.
    return attachment.contentType.startsWith(QLatin1String("image/"), Qt::CaseSensitive);
}

QSize MessageAttachments::tileSize(int pictures)
{
    // One picture alone gets the large tile; from two on all share the small size.
    return pictures == 1 ? QSize(260, 180) : QSize(150, 110);
}

QString MessageAttachments::fileType(const QString &fileName)
{
    // By the extension alone (not by whole names such as "README"): the file is not here yet.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // "photo.tar.gz" gives "gz". A name that starts with its only dot, such as ".profile", and one
    // that ends in a dot both count as having no extension.
    const QString extension = dot > 0 ? fileName.mid(dot + 1) : QString();
    // The extension is looked up behind a made-up stem, so the rest of the real name cannot
    // influence the match.
    const QList<QMimeType> types =
        extension.isEmpty() ? QList<QMimeType>() : QMimeDatabase().mimeTypesForFileName(QStringLiteral("file.") + extension);
    // Several types can claim one extension, and the first is taken. With no match the general
    // binary type keeps the result from being empty.
    return types.isEmpty() ? QStringLiteral("application/octet-stream") : types.first().name();
}

QString MessageAttachments::symbolFor(const QString &contentType)
{
    const QMimeType mime = QMimeDatabase().mimeTypeForName(contentType);
    const QString generic = mime.genericIconName();
    // The families with a clear prefix are tested first, and the rest go by the generic icon name,
    // which groups many archive or spreadsheet types under one value. The fallback type of
    // fileType matches none of these and ends at the plain "doc".
    if (contentType.startsWith(QLatin1String("image/")))
        return QStringLiteral("photo");
    if (contentType.startsWith(QLatin1String("video/")))
        return QStringLiteral("film");
    if (contentType.startsWith(QLatin1String("audio/")))
        return QStringLiteral("waveform");
    if (generic == QLatin1String("package-x-generic"))
        return QStringLiteral("doc.zipper");
    if (generic == QLatin1String("x-office-spreadsheet"))
        return QStringLiteral("tablecells");
    // Inheritance from text/plain brings in source code and other text formats that have no entry
    // of their own.
    if (contentType == QLatin1String("application/pdf") || generic == QLatin1String("x-office-document")
        || mime.inherits(QStringLiteral("text/plain")))
        return QStringLiteral("doc.text");
    return QStringLiteral("doc");
}

QMenu *MessageAttachments::fileMenu(const Attachment &attachment, const FileActions &files, QWidget *parent)
{
    // The parent owns the menu, so one that is never shown goes with it. Deleting it on close is
    // left to the caller, as connectMenu does.
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("fileMenu"));
    // Both entries capture copies, so they still work if the attachment passed in is gone by the
    // time one is chosen.
    QObject::connect(menu->addAction(QStringLiteral("Preview")), &QAction::triggered, menu,
                     [files, attachment] { run(files.preview, attachment); });
    QObject::connect(menu->addAction(QStringLiteral("Save…")), &QAction::triggered, menu,
                     [files, attachment] { run(files.save, attachment); });
    return menu;
}
