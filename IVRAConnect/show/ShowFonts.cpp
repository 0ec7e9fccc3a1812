/*
 * Loads the slide typefaces from the program's resources and turns a text style into a QFont. A
 * flag and two results, shared by all calls, record that loading was tried and which families
 * turned up; the font lookup triggers the loading itself, so callers need no order. Each lookup
 * goes to the system serif, one of the two loaded families, or the application font when its
 * family is absent.
 */
#include "show/ShowFonts.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <algorithm>
#include <cmath>

namespace {

bool registered = false;
bool hasGeist = false;
bool hasUnbounded = false;

QFont sized(QFont font, qreal size)
{
    // Qt accepts only pixel sizes above zero, so a size of 0.3, which rounds to 0, becomes 1.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    // Unhinted outlines at design advances: a slide sets its lines alike at every scale.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont fallback(qreal size, int weight)
{
    QFont font = sized(QApplication::font(), size);
    font.setWeight(weight < 600 ? QFont::Normal : QFont::DemiBold);
    font.setItalic(false);
    return font;
}

QFont face(const QString &family, qreal size, int weight)
{
    QFont font = sized(QFont(family), size);
    font.setWeight(QFont::Weight(weight));
    return font;
}

} // namespace

void ShowFonts::registerFonts()
{
    if (registered)
        return;
    // Set before the loading, so a failed attempt is not repeated on every font request.
    registered = true;
    // TrueType files first, then WOFF2 ones; errors are ignored and the fallback font serves.
    const QDir folder(QStringLiteral(":/slidefonts"));
    for (const QString &pattern : {QStringLiteral("*.ttf"), QStringLiteral("*.woff2")}) {
        for (const QString &name : folder.entryList({pattern}, QDir::Files, QDir::Name)) {
            if (!name.startsWith(QLatin1String("Geist")) && !name.startsWith(QLatin1String("Unbounded")))
                continue;
            QFontDatabase::addApplicationFont(folder.filePath(name));
        }
    }
    // Read after the files are added, since the list must include them.
    const QStringList families = QFontDatabase::families();
    hasGeist = families.contains(QLatin1String("Geist"));
    hasUnbounded = families.contains(QLatin1String("Unbounded"));
}

QFont ShowFonts::font(bool heading, bool serif, qreal size, int weight, bool italic)
{
    registerFonts();
    QFont font;
    if (heading && serif) {
        font = sized(QFont(QStringLiteral("serif")), size);
        font.setStyleHint(QFont::Serif);
        font.setWeight(weight < 600 ? QFont::Normal : weight < 800 ? QFont::DemiBold : QFont::Black);
    } else if (heading) {
        if (!hasUnbounded)
            return fallback(size, weight);
        font = face(QStringLiteral("Unbounded"), size, std::clamp(weight, 100, 900));
    } else {
        if (!hasGeist)
            return fallback(size, weight);
        // Snaps to three weights: 500 gives 400, 650 gives 600 and 900 gives 700.
        font = face(QStringLiteral("Geist"), size, weight < 600 ? 400 : weight < 700 ? 600 : 700);
    }
    // Neither family ships an italic face, so Qt slants the upright one.
    font.setItalic(italic);
    return font;
}

QFont ShowFonts::body(qreal size, bool semibold)
{
    return font(false, false, size, semibold ? 600 : 400, false);
}
