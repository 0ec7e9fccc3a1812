/*
 * Shows the call store's current view as a rounded button that runs a callback when clicked.
 * refresh() copies the view's kind, title and live state into the labels, then calls tick(), which
 * writes the elapsed time and sets a one-shot timer for the next second. The timer leads back to
 * tick(), and the chain stops by itself once there is no view or no live time. Replacing the store
 * or the clock goes through refresh(), so the change shows at once.
 */
#include "calls/CallPill.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "calls/DigitsLabel.h"
#include "viewkit/OneLineLabel.h"
#include "viewkit/Icons.h"
#include "viewkit/Theme.h"

namespace {

constexpr int symbolSize = 14;
// A long title gives way before the pill grows over the whole window.
constexpr int titleWidth = 320;

// The capsule: its row of labels on the system green's gradient, without button chrome.
class PillButton : public QAbstractButton {
public:
    explicit PillButton(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("callPillButton"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }
    // The button is as large as its row of labels asks for. Without a layout the size is invalid,
    // which Qt takes as no preference.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor green = Theme::color(Theme::SystemColor::green, palette());
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, green.lighter(115));
        gradient.setColorAt(1, isDown() ? green.darker(115) : green);
        const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        // A radius of half the height makes the ends semicircles: a widget 28 high gives a capsule
        // 27 high with a radius of 13.5.
        path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        painter.fillPath(path, gradient);
        if (hasFocus()) {
            painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
            painter.drawPath(path);
        }
    }
};

QLabel *rowLabel(QLabel *label, const QFont &font)
{
    label->setFont(font);
    // Inside a button a label would take the button's text colour.
    label->setForegroundRole(QPalette::WindowText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    // Mouse events pass through to the button beneath, so a press on the text or the symbol
    // presses the button.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

CallPill::CallPill(CallStore *calls, std::function<void()> showCallWindow, QWidget *parent)
    : QWidget(parent), m_showCallWindow(std::move(showCallWindow)),
      m_now([] { return QDateTime::currentDateTimeUtc(); })
{
    setObjectName(QStringLiteral("callPill"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_button = new PillButton(this);
    outer->addWidget(m_button);

    auto *row = new QHBoxLayout(m_button);
    row->setContentsMargins(12, 5, 12, 5);
    row->setSpacing(6);
    const QFont callout = Theme::font(Theme::TextStyle::callout);
    m_symbol = rowLabel(new QLabel(m_button), callout);
    m_symbol->setFixedSize(symbolSize, symbolSize);
    m_title = rowLabel(new OneLineLabel({}, m_button), callout);
    m_title->setMaximumWidth(titleWidth);
    m_time = rowLabel(new DigitsLabel(m_button), callout);
    auto *back = rowLabel(new QLabel(QStringLiteral("Return to call"), m_button),
                          Theme::font(Theme::TextStyle::callout, QFont::DemiBold));
    for (QWidget *part : {static_cast<QWidget *>(m_symbol), static_cast<QWidget *>(m_title),
                          static_cast<QWidget *>(m_time), static_cast<QWidget *>(back)})
        row->addWidget(part, 0, Qt::AlignVCenter);

    m_tick = new QTimer(this);
    // One shot at a time, because tick() works out a new delay after each update.
    m_tick->setSingleShot(true);
    connect(m_tick, &QTimer::timeout, this, &CallPill::tick);
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        if (m_showCallWindow)
            m_showCallWindow();
    });
    // Comes last, since it runs refresh(), which uses the labels and the timer made above.
    setStore(calls);
}

void CallPill::setStore(CallStore *calls)
{
    // Without this the previous store's view changes would still reach refresh(). On the first
    // call the connection is empty and nothing is disconnected.
    disconnect(m_watch);
    m_calls = calls;
    if (calls)
        m_watch = connect(calls, &CallStore::viewChanged, this, &CallPill::refresh);
    refresh();
}

void CallPill::setClock(std::function<QDateTime()> now)
{
    m_now = std::move(now);
    refresh();
}

QString CallPill::elapsed(const QDateTime &liveAt, const QDateTime &now)
{
    return QStringLiteral("\u00B7 ") + DigitsLabel::elapsed(liveAt, now);
}

QString CallPill::symbol() const
{
    // The pixmap can't tell which symbol it shows, so refresh() keeps the name as a property on
    // the label.
    return m_symbol->property("symbol").toString();
}

QString CallPill::title() const
{
    return m_title->text();
}

QString CallPill::time() const
{
    // isHidden() looks at the label's own flag and not at its parents, so the answer is right even
    // while the window is not on screen.
    return m_time->isHidden() ? QString() : m_time->text();
}

void CallPill::refresh()
{
    const std::optional<CallStore::View> view = m_calls ? m_calls->view() : std::nullopt;
    // Hidden, the capsule leaves the pill without size, so it covers nothing.
    m_button->setVisible(view.has_value());
    if (!view) {
        m_tick->stop();
        return;
    }
    const QString symbol = view->call.kind == QLatin1StringView("video") ? QStringLiteral("video.fill")
                                                                         : QStringLiteral("phone.fill");
    // The pixmap is drawn again only when the kind changes. The property starts out empty, so the
    // first view sets it in any case.
    if (symbol != this->symbol()) {
        m_symbol->setProperty("symbol", symbol);
        m_symbol->setPixmap(Icons::icon(symbol, Qt::white).pixmap(QSize(symbolSize, symbolSize), devicePixelRatioF()));
    }
    m_title->setText(view->title);
    m_button->setAccessibleName(QStringLiteral("In a call with ") + view->title + QStringLiteral(". Return to call"));
    m_time->setVisible(view->liveAt.has_value());
    // Fills in the time right away and starts the timer, or stops it when the call is not live
    // yet.
    tick();
}

void CallPill::tick()
{
    const std::optional<CallStore::View> view = m_calls ? m_calls->view() : std::nullopt;
    if (!view || !view->liveAt) {
        m_tick->stop();
        return;
    }
    const QDateTime now = m_now();
    const QString text = elapsed(*view->liveAt, now);
    if (text != m_time->text()) {
        m_time->setText(text);
        // The text can change width, as from 9:59 to 10:00, so the row has to be measured again.
        m_time->updateGeometry();
    }
    // The next whole second counted from liveAt (or liveAt itself while it lies ahead).
    const qint64 since = view->liveAt->msecsTo(now);
    // At 12,340 ms the next tick comes after 660 ms, and at exactly 5,000 ms after a full 1,000,
    // so the delay is never zero. If liveAt is 300 ms ahead the wait is 300 ms; if it is 5 s
    // ahead, the wait is cut to 1 s and repeated. Aiming at the boundary each time keeps timer
    // delays from adding up.
    m_tick->start(int(since < 0 ? std::min<qint64>(-since, 1000) : 1000 - since % 1000));
}
