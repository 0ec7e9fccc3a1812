// Icons drawn from SVG at the requested device pixel size and tinted to the palette.
#include "viewkit/Icons.h"

#include "viewkit/PaintedIconEngine.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>

namespace {

// Read when first needed, so that a test runner may set it in main().
bool strictIcons()
{
    // Evaluated once, at the first missing icon, so later changes to the variable have no effect.
    // Only its presence counts: an empty value also turns strict mode on.
    static const bool strict = qEnvironmentVariableIsSet("IVRA_STRICT_ICONS");
    return strict;
}

QString resourcePath(const QString &symbol)
{
    return QStringLiteral(":/icons/") + symbol + QStringLiteral(".svg");
}

// The icon set draws with "currentColor"; each mode gets the palette colour it stands for.
class TintedSvgEngine final : public PaintedIconEngine {
public:
    explicit TintedSvgEngine(QByteArray svg, QColor fixed = {}) : m_svg(std::move(svg)), m_fixed(fixed) { }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // Parsed again on each call, so the colour is the one the application palette holds at
        // that moment.
        QSvgRenderer renderer(tinted(mode));
        renderer.render(painter, rect);
    }

    QIconEngine *clone() const override { return new TintedSvgEngine(m_svg, m_fixed); }
    QString key() const override { return QStringLiteral("ivra-tinted-svg"); }

private:
    QByteArray tinted(QIcon::Mode mode) const
    {
        const QPalette palette = QApplication::palette();
        // A fixed colour replaces the palette's text colour and also holds in Selected mode.
        // Disabled mode overrides it, so an icon fixed to red still takes the disabled text
        // colour.
        QColor color = m_fixed.isValid() ? m_fixed : palette.color(QPalette::Active, QPalette::WindowText);
        if (mode == QIcon::Disabled)
            color = palette.color(QPalette::Disabled, QPalette::WindowText);
        else if (mode == QIcon::Selected && !m_fixed.isValid())
            color = palette.color(QPalette::Active, QPalette::HighlightedText);
        // The replacement works in place, so it needs a copy: m_svg must keep its placeholder for
        // the next mode or palette.
        QByteArray svg = m_svg;
        // name() gives "#rrggbb" without alpha, so a half-transparent red is drawn as opaque
        // "#ff0000".
        return svg.replace("currentColor", color.name().toLatin1());
    }

    QByteArray m_svg;
    QColor m_fixed;
};

} // namespace

namespace Icons {

bool has(const QString &symbol)
{
    return !symbol.isEmpty() && QFile::exists(resourcePath(symbol));
}

QIcon icon(const QString &symbol)
{
    // An invalid QColor is the engine's sign to follow the palette.
    return icon(symbol, QColor());
}

QIcon icon(const QString &symbol, const QColor &color)
{
    // Holds the untinted SVG bytes, so one entry serves every colour and mode. Failed lookups are
    // not stored and warn again at each request. The hash has no lock, so calls must come from one
    // thread.
    static QHash<QString, QByteArray> cache;
    auto it = cache.constFind(symbol);
    if (it == cache.constEnd()) {
        QFile file(resourcePath(symbol));
        if (symbol.isEmpty() || !file.open(QIODevice::ReadOnly)) {
            if (strictIcons())
                qFatal("icon \"%s\" is not in the Icons table", qUtf8Printable(symbol));
            qWarning("icon \"%s\" is not in the Icons table", qUtf8Printable(symbol));
            return {};
        }
        it = cache.insert(symbol, file.readAll());
    }
    // The QIcon takes ownership of the engine.
    return QIcon(new TintedSvgEngine(*it, color));
}

void apply(QAbstractButton *button, const QString &symbol)
{
    button->setIcon(icon(symbol));
    button->setProperty("symbol", symbol);
}

void apply(QAction *action, const QString &symbol)
{
    action->setIcon(icon(symbol));
    action->setProperty("symbol", symbol);
}

} // namespace Icons
