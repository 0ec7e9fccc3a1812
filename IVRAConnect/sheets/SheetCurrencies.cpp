/*
 * Supplies the default currency code and the set of known codes, which is read from ICU on the
 * first call and then kept.
 */
#include "sheets/SheetCurrencies.h"

#include <unicode/ucurr.h>
#include <unicode/uenum.h>

#include <memory>

namespace SheetCurrencies {

QString fallback()
{
    return QStringLiteral("INR");
}

const QSet<QString> &codes()
{
    static const QSet<QString> known = [] {
        QSet<QString> found;
        UErrorCode status = U_ZERO_ERROR;
        const std::unique_ptr<UEnumeration, decltype(&uenum_close)> list(
            ucurr_openISOCurrencies(UCURR_COMMON | UCURR_NON_DEPRECATED, &status), &uenum_close);
        // When ICU cannot open its list, the empty set is what stays cached for the rest of the
        // run.
        if (U_FAILURE(status))
            return found;
        int32_t length = 0;
        while (const char *code = uenum_next(list.get(), &length, &status)) {
            if (U_FAILURE(status))
                break;
            found.insert(QString::fromLatin1(code, length));
        }
        return found;
    }();
    return known;
}

} // namespace SheetCurrencies
