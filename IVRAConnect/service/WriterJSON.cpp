#include "service/WriterJSON.h"

#include <QChar>
#include <QString>

#include "service/JSON.h"

namespace {

bool hasLoneSurrogate(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
            ++i;
        else if (QChar::isSurrogate(unit))
            return true;
    }
    return false;
}

// The text with each lone surrogate replaced by U+FFFD.
QString scalarsOnly(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            result.append(text.mid(i, 2));
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            result.append(QChar::ReplacementCharacter);
        } else {
            result.append(QChar(unit));
        }
    }
    return result;
}

} // namespace

QByteArray WriterJSON::string(QStringView text)
{
    // JSON::appendString escapes exactly these characters; it writes a lone surrogate as its
    // \u escape, which readers of these formats refuse, so such text is mended first.
    QByteArray out;
    if (hasLoneSurrogate(text))
        JSON::appendString(out, scalarsOnly(text));
    else
        JSON::appendString(out, text);
    return out;
}
