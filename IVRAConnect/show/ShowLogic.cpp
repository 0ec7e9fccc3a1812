/*
 * Asks the script host for slide and theme work and turns its replies into records. Operations
 * send their arguments through ask() and, where a record is expected, convert the reply with
 * read(); both turn a failure into "no answer". Each operation then decides what that means: the
 * element unchanged, no value, or fallback colours. Only theme colours are remembered, in
 * m_colorCache.
 */
#include "show/ShowLogic.h"

#include "service/Logic.h"
#include "show/ShowJSON.h"

namespace {

using ShowJSON::V;

// One script call with its argument list written by the save body's writer; the reply's JSON
// value, or none for any failure, a null reply included.
std::optional<QJsonValue> ask(Logic &logic, const QString &operation, V::Array arguments)
{
    try {
        const QJsonValue reply = JSON::parse(logic.rawText(operation, ShowJSON::bytes(V::a(std::move(arguments)))));
        // A null reply counts as no answer, so read() is never handed one.
        if (reply.isNull() || reply.isUndefined())
            return std::nullopt;
        return reply;
    } catch (const Logic::Failure &) {
        // The host has written the script's own exception out.
    } catch (const std::exception &) {
        // Not JSON: the same as no answer.
    }
    return std::nullopt;
}

// A reply whose shape does not fit T ends as no answer as well.
template <typename T>
std::optional<T> read(const std::optional<QJsonValue> &reply)
{
    if (!reply)
        return std::nullopt;
    try {
        return JSON::read<T>(*reply);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

// Made at the first call, on top of the shared script host.
ShowLogic &ShowLogic::shared()
{
    static ShowLogic logic(Logic::shared());
    return logic;
}

ShowElement ShowLogic::fit(const ShowElement &element, const QString &keep)
{
    std::optional<ShowElement> fitted = read<ShowElement>(ask(m_logic, QStringLiteral("fitBox"),
                                                             {ShowJSON::element(element), V::s(keep)}));
    if (!fitted)
        return element;
    // The caller stores the result by id; a script that renamed it would lose the edit.
    fitted->id = element.id;
    return *fitted;
}

std::optional<ShowSlide> ShowLogic::layoutSlide(const QString &layout, const IdMaker &newId)
{
    std::optional<ShowSlide> slide = read<ShowSlide>(ask(m_logic, QStringLiteral("layoutSlide"),
                                                         {V::s(layout), V::s(QStringLiteral("t"))}));
    if (!slide)
        return std::nullopt;
    // The reply's ids are all replaced, so using one layout twice does not repeat them. newId runs
    // for the elements first: with two elements they get its first and second id, and the slide
    // gets the third.
    for (ShowElement &element : slide->elements)
        element.id = newId();
    slide->id = newId();
    return slide;
}

std::optional<ShowSlide> ShowLogic::copySlide(const ShowSlide &slide, const IdMaker &newId)
{
    std::optional<ShowSlide> copy = read<ShowSlide>(ask(m_logic, QStringLiteral("copySlide"), {ShowJSON::slide(slide)}));
    if (!copy)
        return std::nullopt;
    // Here the slide takes the first id and the elements the following ones, the reverse of
    // layoutSlide().
    copy->id = newId();
    for (ShowElement &element : copy->elements)
        element.id = newId();
    return copy;
}

ShowColors ShowLogic::colors(const ShowTheme &theme)
{
    const auto cached = m_colorCache.constFind(theme);
    if (cached != m_colorCache.constEnd())
        return *cached;
    const ShowColors colors = read<ShowColors>(ask(m_logic, QStringLiteral("themeColors"), {ShowJSON::theme(theme)}))
                                  .value_or(fallbackColors(theme));
    // The result is stored whether it came from the script or from the fallback, so a theme in the
    // cache is not asked for again.
    m_colorCache.insert(theme, colors);
    return colors;
}

std::optional<double> ShowLogic::contrast(const QString &a, const QString &b)
{
    const std::optional<QJsonValue> reply = ask(m_logic, QStringLiteral("contrastRatio"), {V::s(a), V::s(b)});
    // Only a number counts as a ratio; a number sent as text gives no value.
    if (!reply || !reply->isDouble())
        return std::nullopt;
    return reply->toDouble();
}

// The theme's id plays no part here; a brand colour, if set, takes the place of #0369a1.
ShowColors ShowLogic::fallbackColors(const ShowTheme &theme)
{
    return {QString(), QStringLiteral("#ffffff"), QStringLiteral("#eef1fb"), QStringLiteral("#0b1230"),
            QStringLiteral("#4f587a"), theme.brandColor.value_or(QStringLiteral("#0369a1")),
            QStringLiteral("#6d28d9"), QStringLiteral("display")};
}
