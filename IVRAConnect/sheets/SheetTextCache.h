// SheetTextCache: texts laid out once for painting and measuring. The grid shows the same texts
// frame after frame while it scrolls; shaping them anew each time would cost most of a frame.
#pragma once

#include <QHash>
#include <QStaticText>
#include <QString>

#include "sheets/SheetFonts.h"

class SheetTextCache {
public:
    // How the text is laid out: its face, decorations and, for wrapped text, the width it wraps
    // at and the alignment (0 for one line).
    struct Style {
        const SheetFonts::Face *face = nullptr;
        bool underline = false;
        bool strike = false;
        int wrapWidth = 0;
        Qt::Alignment align = Qt::AlignLeft;
        friend bool operator==(const Style &, const Style &) = default;
    };
    struct Text {
        QStaticText text;
        QFont font;         // the face's font with the decorations; the painter draws with it
        double width = 0;   // the one-line advance, or the wrapped width
        double height = 0;  // the wrapped height; one line's for unwrapped text
    };

    // Texts are kept in two generations of at most this many: when the newer one is full it
    // becomes the older one and the oldest texts go, while the texts on screen, found in the
    // older generation, move to the newer one. A long scroll keeps only what it recently showed
    // without laying out the whole screen again at once.
    static constexpr qsizetype limit = 8192;

    // A copy: the texts are shared, and a later call may move or drop the entry.
    Text get(const QString &text, const Style &style);
    qsizetype size() const { return m_texts.size() + m_older.size(); }

private:
    struct Key {
        QString text;
        Style style;
        friend bool operator==(const Key &, const Key &) = default;
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.text, quintptr(key.style.face), key.style.underline, key.style.strike,
                              key.style.wrapWidth, int(key.style.align));
        }
    };
    QHash<Key, Text> m_texts;
    QHash<Key, Text> m_older;
};
