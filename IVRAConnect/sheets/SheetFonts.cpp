/*
 * Turns a cell format into a font with metrics and keeps the result for the next request. `face`
 * reduces the format to a cache key; on a miss `choose` walks the stack of the family key against
 * the installed families, and `designFont` supplies a generic font when none of them is there.
 * `measure` goes through the same cache, so text is measured with the metrics of the font `face`
 * hands out. The family table, the installed families and the cache are built on first use and
 * kept until the process ends.
 */
#include "sheets/SheetFonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <algorithm>
#include <memory>

namespace {

const QHash<QString, QStringList> &stacks()
{
    static const QHash<QString, QStringList> table {
        {"narrow", {"Arial Narrow", "Helvetica Neue Condensed", "Nimbus Sans Narrow", "Roboto Condensed"}},
        {"humanist", {"Seravek", "Gill Sans Nova", "Ubuntu", "Calibri", "DejaVu Sans"}},
        {"geometric", {"Avenir", "Montserrat", "Corbel", "URW Gothic"}},
        {"neogrotesque", {"Inter", "Roboto", "Helvetica Neue", "Arial Nova", "Nimbus Sans", "Arial"}},
        {"industrial", {"Bahnschrift", "DIN Alternate", "Franklin Gothic Medium", "Nimbus Sans Narrow"}},
        {"display", {"Impact", "Haettenschweiler", "Arial Narrow Bold", "Nimbus Sans Narrow"}},
        {"classic", {"Charter", "Bitstream Charter", "Sitka Text", "Cambria", "Georgia"}},
        {"book", {"Iowan Old Style", "Palatino Linotype", "URW Palladio L", "P052"}},
        {"oldstyle", {"Superclarendon", "Bookman Old Style", "URW Bookman", "URW Bookman L", "Georgia Pro", "Georgia"}},
        {"slab", {"Rockwell", "Rockwell Nova", "Roboto Slab", "DejaVu Serif", "Sitka Small"}},
        {"elegant", {"Didot", "Bodoni MT", "Noto Serif Display", "URW Palladio L", "P052", "Sylfaen"}},
        {"typewriter", {"American Typewriter", "Courier New", "Courier", "Nimbus Mono PS"}},
        {"code", {"Cascadia Code", "Source Code Pro", "Menlo", "Consolas", "DejaVu Sans Mono"}},
        {"casual", {"Comic Sans MS", "Comic Neue", "Chalkboard SE", "Comic Sans"}},
        {"script", {"Snell Roundhand"}},
    };
    return table;
}

// Read once: a font installed while the program runs is used after a restart.
const QSet<QString> &installed()
{
    // The first call needs a running QGuiApplication, since the font database depends on it.
    static const QSet<QString> families = [] {
        const QStringList all = QFontDatabase::families();
        return QSet<QString>(all.begin(), all.end());
    }();
    return families;
}

// Reached when no family of the stack is installed, and at once for keys without a stack, such as
// "serif", "mono" or "rounded". An empty or unknown key, and stacks not named here such as
// "casual", end as sans.
SheetFonts::Design fallback(const QString &key)
{
    using SheetFonts::Design;
    if (key == u"serif" || key == u"classic" || key == u"book" || key == u"oldstyle" || key == u"slab"
        || key == u"elegant")
        return Design::serif;
    if (key == u"mono" || key == u"typewriter" || key == u"code")
        return Design::mono;
    if (key == u"rounded")
        return Design::rounded;
    return Design::sans;
}

QFont designFont(SheetFonts::Design design)
{
    switch (design) {
    case SheetFonts::Design::serif: {
        QFont serif(QStringLiteral("serif"));
        serif.setStyleHint(QFont::Serif);
        return serif;
    }
    case SheetFonts::Design::mono:
        return QFontDatabase::systemFont(QFontDatabase::FixedFont);
    case SheetFonts::Design::sans:
    case SheetFonts::Design::rounded:
        // No rounded design on this platform: the plain system font.
        break;
    }
    return QGuiApplication::font();
}

// Two formats share a face when these four values agree. A new property that changes the font must
// be added here and to the hash, or cells would get a face made for another format.
struct FaceKey {
    QString font;
    qint64 size = 13;
    bool bold = false;
    bool italic = false;
    friend bool operator==(const FaceKey &, const FaceKey &) = default;
    friend size_t qHash(const FaceKey &key, size_t seed = 0)
    {
        return qHashMulti(seed, key.font, key.size, key.bold, key.italic);
    }
};

} // namespace

const QStringList &SheetFonts::stack(const QString &key)
{
    // Static, because the function returns a reference that has to outlive the call.
    static const QStringList none;
    const auto found = stacks().constFind(key);
    return found == stacks().cend() ? none : *found;
}

SheetFonts::Choice SheetFonts::choose(const std::optional<QString> &key, const QSet<QString> &families)
{
    const QString name = key.value_or(QString());
    // Stack order decides, not the order of the installed set: "classic" with just Georgia and
    // Cambria installed gives Cambria. Names must match exactly, including case.
    for (const QString &family : stack(name))
        if (families.contains(family))
            return {family, Design::sans};
    return {std::nullopt, fallback(name)};
}

const SheetFonts::Face &SheetFonts::face(const std::optional<SheetFormat> &format)
{
    // Faces are never dropped, so handed-out references stay valid.
    static QHash<FaceKey, std::shared_ptr<const Face>> cache;
    // No format, an empty format and one that sets bold to false all lead to the same key: empty
    // font, 13, not bold, not italic.
    FaceKey key;
    if (format) {
        key.font = format->font.value_or(QString());
        // Whole points within what a font can take; the store keeps sizes from 6 to 72.
        key.size = std::clamp<qint64>(format->size.value_or(13), 1, 400);
        key.bold = format->bold.value_or(false);
        key.italic = format->italic.value_or(false);
    }
    if (const auto found = cache.constFind(key); found != cache.cend())
        return **found;

    const Choice choice = choose(key.font, installed());
    QFont font = choice.family ? QFont(*choice.family) : designFont(choice.design);
    // The application font and the system's fixed font bring their own size, weight and slant, so
    // all three are set here before the format's bold and italic apply.
    font.setPixelSize(int(key.size));
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    if (format) {
        font.setBold(key.bold);
        font.setItalic(key.italic);
        // Tests the key, not the family found, so the sans fallback is condensed too when no
        // narrow family is installed.
        if (key.font == u"narrow")
            font.setStretch(QFont::Condensed);
    }
    // The metrics describe the font as it is at this moment, so every change to the font has to
    // come before this line.
    auto made = std::make_shared<const Face>(Face {font, QFontMetricsF(font)});
    cache.insert(key, made);
    return *made;
}

double SheetFonts::measure(const QString &text, const std::optional<SheetFormat> &format)
{
    return text.isEmpty() ? 0 : face(format).metrics.horizontalAdvance(text);
}
