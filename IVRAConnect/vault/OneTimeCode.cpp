// OneTimeCode: the code text, its countdown ring and the copy button.
#include "vault/OneTimeCode.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <chrono>

#include "service/Timers.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

using namespace std::chrono_literals;

namespace {

// A small circular progress: the track, and the arc of what is left, clockwise from the top.
class VaultCountdownRing final : public QWidget {
public:
    static constexpr int side = 16;

    explicit VaultCountdownRing(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(side, side);
        // 0 of 1 gives paintEvent() a valid fraction even before the first setValue().
        setProperty("remaining", 0);
        setProperty("period", 1);
    }

    // A period below 1 is raised to 1 because paintEvent() divides by it. Setting a dynamic
    // property does not repaint the widget, hence the update().
    void setValue(int remaining, int period)
    {
        setProperty("remaining", remaining);
        setProperty("period", std::max(period, 1));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal width = 2.5;
        // The inset is half the pen width plus 1, so 2.25 on each side, which keeps the stroke
        // inside the widget.
        const QRectF ring = QRectF(rect()).adjusted(width / 2 + 1, width / 2 + 1, -width / 2 - 1, -width / 2 - 1);
        painter.setPen(QPen(Theme::separator(palette()), width));
        painter.drawEllipse(ring);
        const qreal fraction = property("remaining").toReal() / property("period").toReal();
        QPen arc(palette().color(QPalette::Highlight), width);
        arc.setCapStyle(Qt::RoundCap);
        painter.setPen(arc);
        // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock: 90 * 16 is
        // the top, and a negative span runs clockwise. With 15 of 30 seconds left the span is
        // -2880, half the circle.
        painter.drawArc(ring, 90 * 16, -int(fraction * 360 * 16));
    }
};

} // namespace

// Without timers in the clock the row creates and owns SystemTimers; timers passed in are only
// borrowed and have to stay alive as long as the row uses them. refresh() comes last because it
// needs the widgets built before it, and it starts the chain of timed refreshes.
OneTimeCode::OneTimeCode(Totp totp, std::function<void(const QString &)> copy, Clock clock, QWidget *parent)
    : QWidget(parent), m_totp(std::move(totp)), m_copy(std::move(copy)), m_timers(clock.timers),
      m_now(std::move(clock.now))
{
    if (!m_timers) {
        m_ownTimers = std::make_unique<SystemTimers>();
        m_timers = m_ownTimers.get();
    }
    if (!m_now)
        m_now = [] { return QDateTime::currentDateTimeUtc(); };

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    auto *column = new QVBoxLayout();
    column->setSpacing(2);
    auto *caption = new QLabel(QStringLiteral("One-time code"), this);
    caption->setTextFormat(Qt::PlainText);
    caption->setFont(Theme::font(Theme::TextStyle::caption));
    Shade::set(caption, Shade::secondary);
    m_code = new QLabel(this);
    m_code->setObjectName(QStringLiteral("code"));
    m_code->setTextFormat(Qt::PlainText);
    QFont codeFont = Theme::monospaced(Theme::TextStyle::title3);
    codeFont.setWeight(QFont::DemiBold);
    m_code->setFont(codeFont);
    column->addWidget(caption);
    column->addWidget(m_code);

    auto *ring = new VaultCountdownRing(this);
    ring->setObjectName(QStringLiteral("codeProgress"));
    ring->setToolTip(QStringLiteral("Seconds until the next code"));
    m_progress = ring;

    m_copyButton = new QPushButton(QStringLiteral("Copy code"), this);
    m_copyButton->setObjectName(QStringLiteral("copyCode"));
    // As wide as its longer title, so that the row does not shift when it changes.
    m_copyButton->setMinimumWidth(m_copyButton->sizeHint().width());
    connect(m_copyButton, &QPushButton::clicked, this, [this] { copyCode(); });

    row->addLayout(column);
    row->addWidget(ring, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(m_copyButton, 0, Qt::AlignVCenter);
    refresh();
}

// Defined here, where Timers is a complete type; the header only declares it, and unique_ptr needs
// the full type to delete it.
OneTimeCode::~OneTimeCode() = default;

// An odd character goes to the first group: 6 digits give "123 456", 7 give "1234 567". A code
// shorter than two characters, such as the empty one of a failed computation, comes back
// unchanged.
QString OneTimeCode::grouped(const QString &code)
{
    const qsizetype first = (code.size() + 1) / 2;
    if (code.size() < 2)
        return code;
    return code.first(first) + QLatin1Char(' ') + code.sliced(first);
}

void OneTimeCode::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // recolor() puts its own colour on the code label, so a new palette has to be applied there
    // again.
    if (Shade::isPaletteChange(event)) {
        Shade::refresh(this);
        recolor();
    }
}

void OneTimeCode::refresh()
{
    m_current = m_totp.code(m_now());
    m_code->setText(grouped(m_current.code));
    // The cast holds because the constructor stores a VaultCountdownRing in m_progress; the header
    // cannot name that type, which is local to this source.
    static_cast<VaultCountdownRing *>(m_progress)->setValue(m_current.remaining, m_totp.period);
    recolor();
    // The timer may outlast the row; the guarded pointer then ends the chain instead of reaching a
    // destroyed widget.
    m_timers->after(1s, [self = QPointer<OneTimeCode>(this)] {
        if (self)
            self->refresh();
    });
}

void OneTimeCode::recolor()
{
    QPalette colors = m_code->palette();
    const QColor wanted = isUrgent() ? Theme::color(Theme::SystemColor::orange, palette())
                                     : palette().color(QPalette::WindowText);
    // refresh() comes here each second, so an unchanged colour is not set again. The isBrushSet()
    // test also asks that the colour be set in the label's palette, as an equal default is not
    // enough.
    if (colors.color(QPalette::WindowText) == wanted && m_code->palette().isBrushSet(QPalette::Active, QPalette::WindowText))
        return;
    colors.setColor(QPalette::WindowText, wanted);
    m_code->setPalette(colors);
}

// Copies the code without the space that grouped() adds for display.
void OneTimeCode::copyCode()
{
    if (m_copy)
        m_copy(m_current.code);
    setCopied(true);
    // Back to "Copy code" two seconds after this press, whatever happened meanwhile.
    m_timers->after(2s, [self = QPointer<OneTimeCode>(this)] {
        if (self)
            self->setCopied(false);
    });
}

void OneTimeCode::setCopied(bool copied)
{
    m_copied = copied;
    m_copyButton->setText(copied ? QStringLiteral("Copied") : QStringLiteral("Copy code"));
}
