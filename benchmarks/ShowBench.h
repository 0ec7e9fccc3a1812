// The deck of the presentation benchmarks: 100 slides of 50 elements each (every fifth a short
// text box, the others rectangles and ellipses on a grid across the slide), as the server sends it.
#pragma once

#include <QByteArray>
#include <QString>

#include "show/ShowJSON.h"
#include "show/ShowRecords.h"

namespace ShowBench {

inline constexpr int slideCount = 100;
inline constexpr int elementsPerSlide = 50;

inline ShowElement element(int slide, int index)
{
    ShowElement e;
    e.id = QStringLiteral("%1%2").arg(slide, 8, 16, QLatin1Char('0')).arg(index, 8, 16, QLatin1Char('0'));
    e.x = (index % 10) * 150;
    e.y = (index / 10) * 170;
    e.w = 140;
    e.h = 160;
    if (index % 5 == 0) {
        e.type = QStringLiteral("text");
        e.paragraphs = {ShowParagraph {{ShowRun {QStringLiteral("Point %1.%2").arg(slide).arg(index), {"bold"}}}, false}};
    } else {
        e.type = QStringLiteral("shape");
        e.shape = index % 2 ? QStringLiteral("rect") : QStringLiteral("ellipse");
    }
    return e;
}

// The presentation "d1" of Ada, as the reply's data carries it.
inline QByteArray deckJson()
{
    QList<ShowSlide> slides;
    for (int s = 0; s < slideCount; ++s) {
        ShowSlide slide {QStringLiteral("slide%1").arg(s), QStringLiteral("blank"), QStringLiteral("background"), {}, {}};
        for (int e = 0; e < elementsPerSlide; ++e)
            slide.elements.append(element(s, e));
        slides.append(slide);
    }
    QByteArray out = R"({"id":"d1","title":"Bench","owner":{"id":"u1","name":"Ada"},"access":"owner",)"
                     R"("theme":{"id":"aurora","brandColor":null},"revision":1,"sharedWith":[],)"
                     R"("updatedAt":"2026-03-01T09:00:00Z","slides":)";
    ShowJSON::write(ShowJSON::V::a([&] {
        ShowJSON::V::Array list;
        for (const ShowSlide &slide : slides)
            list.append(ShowJSON::slide(slide));
        return list;
    }()), out);
    out.append('}');
    return out;
}

} // namespace ShowBench
