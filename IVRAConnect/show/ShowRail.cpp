/*
 * Keeps a column of thumbnail rows in step with a slide list, row by position: setSlides adds or
 * drops rows at the end and refills the rest, so a row belongs to a place and not to a slide. A
 * click only reports the row's position; the mark moves when the owner answers with setCurrent.
 * Both setters take the checked state from m_current, and scrolling waits for the event loop so
 * that it meets a finished layout.
 */
#include "show/ShowRail.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "show/ShowRules.h"
#include "show/SlideCanvas.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

// One thumbnail: the slide's number and the slide, the whole padded row taking clicks.
class ShowRailRow : public QAbstractButton {
public:
    ShowRailRow(ShowImages &images, QWidget *parent) : QAbstractButton(parent)
    {
        setCheckable(true);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(4, 4, 4, 4);
        line->setSpacing(6);
        m_number = new QLabel(this);
        m_number->setObjectName(QStringLiteral("slideNumber"));
        m_number->setFont(Theme::monospaced(Theme::TextStyle::caption));
        m_number->setFixedWidth(20);
        m_number->setAlignment(Qt::AlignRight | Qt::AlignTop);
        Shade::set(m_number, Shade::secondary);
        line->addWidget(m_number, 0, Qt::AlignTop);
        m_canvas = new SlideCanvas(images, this);
        m_canvas->setEditing(false);
        m_canvas->setMinimumWidth(40);
        m_canvas->setSizePolicy(policy);
        line->addWidget(m_canvas, 1, Qt::AlignTop);
        // The label and the canvas let the mouse through to the row; otherwise a press on them
        // might never become a click of the button.
        for (QWidget *part : {static_cast<QWidget *>(m_number), static_cast<QWidget *>(m_canvas)})
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void fill(const QString &deck, const ShowTheme &theme, const ShowSlide &slide, qsizetype index)
    {
        // Set before the comparison, which leaves the index out: a new row given values equal to
        // its empty members would otherwise stay without a number. Index 0 shows as 1.
        m_number->setText(QString::number(index + 1));
        setAccessibleName(ShowRules::slideLabel(slide, index));
        // The owner passes every slide on each refresh; an unchanged one ends here, without a
        // repaint.
        if (deck == m_deck && theme == m_theme && slide == m_slide)
            return;
        m_deck = deck;
        m_theme = theme;
        m_slide = slide;
        m_canvas->setDeck(deck);
        m_canvas->setTheme(theme);
        m_canvas->setSlide(slide);
        m_canvas->update();
    }

    SlideCanvas *canvas() const { return m_canvas; }

protected:
    // The rail, not the click, says which row is current.
    void nextCheckState() override { }

    // The checked mark wins over the focus ring, so a focused current row shows the mark alone.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = palette().color(QPalette::Highlight);
        if (isChecked()) {
            QColor fill = accent;
            fill.setAlphaF(0.14f);
            painter.setPen(QPen(accent, 2));
            painter.setBrush(fill);
            // Half the pen lies outside the path: a pen of 2 needs an inset of 1, the focus ring's
            // pen of 1 an inset of 0.5, or the widget's edge cuts the line.
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
        } else if (hasFocus()) {
            painter.setPen(QPen(accent, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        }
        QColor line = palette().color(QPalette::WindowText);
        line.setAlphaF(0.12f);
        painter.setPen(QPen(line, 1));
        painter.setBrush(Qt::NoBrush);
        // The canvas paints over its parent, so the hairline runs just outside it: for a canvas
        // starting at x 30 it covers 29 to 30.
        painter.drawRoundedRect(QRectF(m_canvas->geometry()).adjusted(-0.5, -0.5, 0.5, 0.5), 2, 2);
    }

private:
    QLabel *m_number;
    SlideCanvas *m_canvas;
    QString m_deck;
    ShowTheme m_theme;
    ShowSlide m_slide;
};

ShowRail::ShowRail(ShowImages &images, QWidget *parent) : QWidget(parent), m_images(images)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("railScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_column = new QWidget(m_scroll);
    m_column->setAutoFillBackground(false);
    m_list = new QVBoxLayout(m_column);
    m_list->setContentsMargins(2, 2, 2, 2);
    m_list->setSpacing(6);
    // The stretch stays last, since rows are inserted before it; it keeps a few rows at the top.
    m_list->addStretch(1);
    m_scroll->setWidget(m_column);
    outer->addWidget(m_scroll);
}

QWidget *ShowRail::row(qsizetype index) const
{
    return index >= 0 && index < m_rows.size() ? m_rows[index] : nullptr;
}

void ShowRail::setSlides(const QString &deck, const ShowTheme &theme, const QList<ShowSlide> &slides)
{
    while (m_rows.size() > slides.size())
        delete m_rows.takeLast();
    while (m_rows.size() < slides.size()) {
        auto *made = new ShowRailRow(m_images, m_column);
        const qsizetype index = m_rows.size();
        made->setObjectName(QStringLiteral("slideRow"));
        connect(made, &QAbstractButton::clicked, this, [this, made] {
            const qsizetype at = m_rows.indexOf(made);
            if (at >= 0)
                Q_EMIT picked(at);
        });
        m_list->insertWidget(int(index), made);
        m_rows.append(made);
    }
    for (qsizetype i = 0; i < slides.size(); ++i) {
        m_rows[i]->fill(deck, theme, slides[i], i);
        // Needed here as well as in setCurrent, which returns early for an unchanged position and
        // so would leave new rows unmarked.
        m_rows[i]->setChecked(i == m_current);
    }
}

void ShowRail::setCurrent(qsizetype current)
{
    if (current == m_current)
        return;
    m_current = current;
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setChecked(i == current);
    // A position outside the slides is not scrolled to.
    if (current >= 0 && current < m_rows.size())
        QTimer::singleShot(0, this, &ShowRail::scrollToCurrent);
}

void ShowRail::scrollToCurrent()
{
    // Slides may have gone since the timer was set.
    if (m_current < 0 || m_current >= m_rows.size())
        return;
    // Carries out a pending layout first, so that the row's position is up to date.
    m_list->activate();
    m_scroll->ensureWidgetVisible(m_rows[m_current], 0, 0);
}
