// UploadList: the error row, the strip of chips and what each chip shows of its item.
#include "chat/UploadList.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QToolButton>
#include <QWheelEvent>

#include "chat/ChatNavigation.h"
#include "chat/ChatStore.h"
#include "chat/ConversationBits.h"
#include "chat/MessageAttachments.h"
#include "chat/Uploads.h"
#include "viewkit/Format.h"
#include "viewkit/Buttons.h"
#include "viewkit/ErrorText.h"
#include "viewkit/Icons.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

// The chip's picture: the thumbnail filling the square, else the symbol of the file's type.
class UploadPreview final : public QWidget {
public:
    explicit UploadPreview(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("uploadPreview"));
        setFixedSize(UploadList::previewSide, UploadList::previewSide);
    }

    // Stores both pictures' sources and repaints; a null thumbnail is what selects the symbol. The
    // two properties mirror that choice, so "symbol" is empty while a thumbnail shows.
    void display(const QImage &thumbnail, const QString &symbol)
    {
        m_thumbnail = thumbnail;
        m_symbol = symbol;
        setProperty("symbol", thumbnail.isNull() ? symbol : QString());
        setProperty("thumbnail", !thumbnail.isNull());
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 5, 5);
        // The clip applies to both the thumbnail and the symbol's background, which gives either
        // of them the rounded corners.
        painter.setClipPath(clip);
        if (!m_thumbnail.isNull()) {
            // Filling the square, the overflow cut off.
            const QSize scaled = m_thumbnail.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
            // The offsets are zero or negative, which centres the picture. In a square of side 40,
            // a thumbnail of 200 by 100 is scaled to 80 by 40 and drawn from x -20, losing 20 on
            // either side.
            const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
            painter.drawImage(target, m_thumbnail);
            return;
        }
        painter.fillRect(rect(), Theme::quaternaryFill(palette()));
        // The symbol keeps a margin of 6 to each edge of the square.
        Icons::icon(m_symbol).paint(&painter, rect().adjusted(6, 6, -6, -6));
    }

private:
    QImage m_thumbnail;
    QString m_symbol;
};

// One pending attachment.
class UploadChip final : public QWidget {
public:
    // Builds the fixed parts only; the texts and the visibility of spinner and Retry come from
    // display(). The id never changes, so one chip stands for the same item through all its
    // states.
    UploadChip(const QUuid &id, QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("uploadChip"));
        setProperty("uploadId", id.toString(QUuid::WithoutBraces));

        m_preview = new UploadPreview(this);
        m_name = new QLabel(this);
        m_name->setObjectName(QStringLiteral("uploadName"));
        // File names are shown letter for letter, never read as markup.
        m_name->setTextFormat(Qt::PlainText);
        m_name->setFont(Theme::font(Theme::TextStyle::caption, QFont::Medium));

        m_spinner = new ProgressSpinner(ProgressSpinner::Size::small, this);
        // elide() subtracts this width from the room for the state text.
        m_spinner->setFixedSize(12, 12);
        m_state = new QLabel(this);
        m_state->setObjectName(QStringLiteral("uploadState"));
        m_state->setTextFormat(Qt::PlainText);
        m_state->setFont(Theme::font(Theme::TextStyle::caption));
        m_retry = new LinkButton(QStringLiteral("Retry"), this);
        m_retry->setObjectName(QStringLiteral("retryUpload"));
        m_retry->setFont(Theme::font(Theme::TextStyle::caption));

        auto *stateLine = new QHBoxLayout;
        stateLine->setContentsMargins(0, 0, 0, 0);
        stateLine->setSpacing(4);
        stateLine->addWidget(m_spinner);
        stateLine->addWidget(m_state);
        stateLine->addWidget(m_retry);
        // Takes up the spare width, so that the state text stays at the left when the spinner or
        // Retry is hidden.
        stateLine->addStretch(1);

        auto *text = new QVBoxLayout;
        text->setContentsMargins(0, 0, 0, 0);
        text->setSpacing(1);
        text->addWidget(m_name);
        text->addLayout(stateLine);

        m_remove = ConversationBits::symbolButton(QStringLiteral("xmark.circle.fill"), QStringLiteral("Remove"), this);
        m_remove->setObjectName(QStringLiteral("removeUpload"));

        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(6, 6, 6, 6);
        row->setSpacing(8);
        row->addWidget(m_preview, 0, Qt::AlignVCenter);
        row->addLayout(text);
        row->addWidget(m_remove, 0, Qt::AlignVCenter);
    }

    QAbstractButton *retryButton() const { return m_retry; }
    QAbstractButton *removeButton() const { return m_remove; }

    // Can be called again for every change of the item. The full texts are kept in fields and the
    // labels get their shortened form from elide(), which must come last because it depends on
    // which of spinner and Retry are visible.
    void display(const Uploads::Item &item)
    {
        m_preview->display(item.thumbnail, MessageAttachments::symbolFor(item.contentType));
        m_fullName = item.name;
        // The button shows only a symbol, so its accessible name says which file it removes.
        m_remove->setAccessibleName(QStringLiteral("Remove ") + item.name);

        using State = Uploads::Item::State;
        m_spinner->setVisible(item.state == State::uploading);
        m_retry->setVisible(item.state == State::failed);
        QString state;
        switch (item.state) {
        case State::uploading:
            state = QStringLiteral("Uploading…");
            Shade::set(m_state, Shade::secondary);
            break;
        case State::done:
            state = Format::fileSize(item.size);
            Shade::set(m_state, Shade::secondary);
            break;
        case State::failed:
            state = item.failure;
            // The shade is set in every case, so a chip that goes from failed back to uploading
            // loses its red.
            Shade::set(m_state, Shade::red);
            break;
        }
        m_fullState = state;
        // A failure may be cut on the chip, so its whole text is in the tooltip; the other states
        // clear a tooltip left from before.
        m_state->setToolTip(item.state == State::failed ? state : QString());
        elide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::Text);
        fill.setAlphaF(0.05);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }

    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        // The cut depends on the font's metrics, so it is made again from the full texts.
        if (event->type() == QEvent::FontChange)
            elide();
    }

private:
    // One line each, cut to the text column's width.
    void elide()
    {
        // Cutting in the middle keeps the start of the name and its ending, with the file's
        // extension, readable.
        m_name->setText(m_name->fontMetrics().elidedText(m_fullName, Qt::ElideMiddle, UploadList::textWidth));
        // The tooltip is there only when something was cut off.
        m_name->setToolTip(m_name->text() == m_fullName ? QString() : m_fullName);
        int room = UploadList::textWidth;
        // isVisibleTo asks whether the spinner would show if the chip did. isVisible would be
        // false while the chip itself is not on screen yet, and the room would come out too large.
        if (m_spinner->isVisibleTo(this))
            room -= m_spinner->width() + 4;
        if (m_retry->isVisibleTo(this))
            room -= m_retry->sizeHint().width() + 4;
        // The 4 taken off with each neighbour is the line's spacing. With a text width of 120, the
        // spinner leaves 120 - 12 - 4 = 104, and a Retry 30 wide leaves 86. The floor of 20 keeps
        // the width positive beside a wide Retry.
        m_state->setText(m_state->fontMetrics().elidedText(m_fullState, Qt::ElideRight, std::max(room, 20)));
    }

    UploadPreview *m_preview;
    QLabel *m_name;
    ProgressSpinner *m_spinner;
    QLabel *m_state;
    LinkButton *m_retry;
    QToolButton *m_remove;
    // The uncut texts; a label may hold only a shortened one, which could not be cut again for
    // another font.
    QString m_fullName;
    QString m_fullState;
};

} // namespace

// Builds the error row above a scrolling strip, then follows the two signals of the uploads:
// itemsChanged rebuilds the chips and errorChanged the error row. Without uploads the list stays
// empty and both parts are hidden.
UploadList::UploadList(Uploads *uploads, QString conversationId, ChatNavigation *navigation, QWidget *parent)
    : QWidget(parent), m_uploads(uploads), m_conversationId(std::move(conversationId)), m_navigation(navigation)
{
    setObjectName(QStringLiteral("uploadList"));

    m_errorRow = new QWidget(this);
    m_errorRow->setObjectName(QStringLiteral("uploadError"));
    m_errorText = new ErrorText(QString(), m_errorRow);
    auto *dismiss = ConversationBits::symbolButton(QStringLiteral("xmark.circle.fill"), QStringLiteral("Dismiss"),
                                                   m_errorRow);
    dismiss->setObjectName(QStringLiteral("dismissUploadError"));
    connect(dismiss, &QToolButton::clicked, this, [this] {
        // Only the stored error is cleared here; the row itself is updated through refreshError.
        if (m_uploads)
            m_uploads->setError(std::nullopt);
    });
    auto *errorLine = new QHBoxLayout(m_errorRow);
    errorLine->setContentsMargins(0, 0, 0, 0);
    errorLine->addWidget(m_errorText, 1);
    errorLine->addWidget(dismiss, 0, Qt::AlignTop);

    auto *strip = new QWidget;
    strip->setObjectName(QStringLiteral("uploadStrip"));
    m_strip = new QHBoxLayout(strip);
    m_strip->setContentsMargins(0, 0, 0, 0);
    m_strip->setSpacing(8);
    // This stretch keeps a few chips together at the left; refresh() inserts the chips before it.
    m_strip->addStretch(1);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(strip);
    // setWidget switches on the strip's own background, so it is switched off only afterwards.
    // What lies behind the list then shows between the chips.
    m_scroll->viewport()->setAutoFillBackground(false);
    strip->setAutoFillBackground(false);
    // Wheel events arrive at the viewport, so the filter has to sit there and not on the scroll
    // area.
    m_scroll->viewport()->installEventFilter(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);
    column->addWidget(m_errorRow);
    column->addWidget(m_scroll);

    if (uploads) {
        connect(uploads, &Uploads::itemsChanged, this, &UploadList::refresh);
        connect(uploads, &Uploads::errorChanged, this, &UploadList::refreshError);
    }
    // The signals tell only of later changes; these two calls show what is there already.
    refresh();
    refreshError();
}

QList<QWidget *> UploadList::chips() const
{
    QList<QWidget *> ordered;
    if (!m_uploads)
        return ordered;
    // The order comes from the items, since m_chips is only a lookup by id; an item without a chip
    // is left out.
    for (const Uploads::Item &item : m_uploads->items())
        if (QWidget *chip = m_chips.value(item.id))
            ordered.append(chip);
    return ordered;
}

ChatStore *UploadList::chat() const
{
    // Looked up at each click rather than kept, so a button acts on the store that the navigation
    // has at that moment. Without a navigation the result is null.
    return m_navigation ? m_navigation->chat() : nullptr;
}

// Brings the chips in line with the items in four steps: drop the chips of gone items, make or
// update the rest, put them in order, then fit the strip's height. Existing chips are reused, so a
// change of state does not replace the buttons.
void UploadList::refresh()
{
    const QList<Uploads::Item> items = m_uploads ? m_uploads->items() : QList<Uploads::Item>();
    QSet<QUuid> present;
    for (const Uploads::Item &item : items)
        present.insert(item.id);
    // Gone items leave later: their own Remove button may be what is running now.
    for (auto it = m_chips.begin(); it != m_chips.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        // Hidden at once, because the deferred deletion would leave the chip on screen until
        // control is back in the event loop. Erasing it from m_chips keeps the later steps from
        // finding it.
        it.value()->hide();
        it.value()->deleteLater();
        it = m_chips.erase(it);
    }
    for (const Uploads::Item &item : items) {
        // The cast holds because this method alone fills m_chips here, with UploadChip objects.
        auto *chip = static_cast<UploadChip *>(m_chips.value(item.id));
        if (!chip) {
            chip = new UploadChip(item.id, m_scroll->widget());
            // The buttons remember the id and not the item, because the loop's item belongs to a
            // local list that ends with this call.
            const QUuid id = item.id;
            connect(chip->retryButton(), &QAbstractButton::clicked, this, [this, id] {
                if (m_uploads)
                    m_uploads->retry(id, chat(), m_conversationId);
            });
            connect(chip->removeButton(), &QAbstractButton::clicked, this, [this, id] {
                if (m_uploads)
                    m_uploads->remove(id, chat());
            });
            m_chips.insert(item.id, chip);
        }
        chip->display(item);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        chip->setVisible(true);
    }
    // The strip follows the order of the items, the stretch last.
    for (int i = 0; i < items.size(); ++i) {
        QWidget *chip = m_chips.value(items[i].id);
        // Taking each chip out and inserting it at its index sorts the strip. After step i the
        // places 0 to i are right, and whatever follows, the stretch included, has moved back.
        m_strip->removeWidget(chip);
        m_strip->insertWidget(i, chip);
    }
    // Measured after the chips have been filled and placed, since the size hint depends on them.
    // The vertical scroll bar is off, so a smaller height would cut the chips.
    m_scroll->setFixedHeight(items.isEmpty() ? 0 : m_scroll->widget()->sizeHint().height());
    m_scroll->setVisible(!items.isEmpty());
}

void UploadList::refreshError()
{
    const std::optional<QString> error = m_uploads ? m_uploads->error() : std::nullopt;
    m_errorText->setText(error.value_or(QString()));
    // Visibility depends on there being an error and not on its text, so an error with an empty
    // text still shows the row.
    m_errorRow->setVisible(error.has_value());
}

void UploadList::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Passes a palette change on to the shaded texts, whose colours were worked out from the old
    // palette.
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
}

bool UploadList::eventFilter(QObject *watched, QEvent *event)
{
    // Without a scroll bar shown, the wheel moves the strip sideways.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        // The exact pixel distance is preferred where the device gives one. Otherwise the angle,
        // in eighths of a degree, is turned into degrees and used as pixels: a usual notch of 120
        // moves the strip by 15.
        const QPoint delta = wheel->pixelDelta().isNull() ? wheel->angleDelta() / 8 : wheel->pixelDelta();
        // A sideways movement wins; a plain vertical wheel is used in its place.
        const int step = delta.x() != 0 ? delta.x() : delta.y();
        QScrollBar *bar = m_scroll->horizontalScrollBar();
        // A positive step goes back towards the first chip; the scroll bar keeps the value within
        // its range. Its policy only hides the bar, so it can still be moved here.
        bar->setValue(bar->value() - step);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
