// Date and time fields write every kind of space as a plain one; texts compared with them do too.
#pragma once

#include <QString>

inline QString plainSpaces(QString text)
{
    for (QChar &c : text)
        if (c.category() == QChar::Separator_Space)
            c = u' ';
    return text;
}
