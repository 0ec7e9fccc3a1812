// MentionList: the rows, their highlight and the panel they stand on.
#include "chat/MentionList.h"

#include <QBoxLayout>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "chat/ConversationBits.h"
#include "viewkit/Avatar.h"
#include "viewkit/Icons.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

// The picture of the everyone entry: a group symbol on a filled circle.
class EveryoneMark final : public QWidget {
public:
    explicit EveryoneMark(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(20, 20);
        // The property only records the symbol's name. paintEvent draws from its own literal, so a
        // new symbol has to be changed in both places.
        setProperty("symbol", QStringLiteral("person.3.fill"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::quaternaryFill(palette()));
        painter.drawEllipse(rect());
        // A margin of 4 on each side of the 20-point circle leaves 12 for the symbol, which
        // centres it.
        Icons::icon(QStringLiteral("person.3.fill")).paint(&painter, QRect(4, 4, 12, 12));
    }
};

// One person; the whole row takes the click.
class MentionRow final : public QAbstractButton {
public:
    MentionRow(const MentionPerson &person, ImageCache *images, QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("mentionRow"));
        setFixedHeight(MentionList::rowHeight);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        // The checked state is the highlight: setOptions sets it and paintEvent draws it.
        setCheckable(true);
        setAccessibleName(person.name);

        // The everyone entry is known by comparing equal to the shared value, not by its position
        // in the list, so it may stand anywhere among the options.
        const bool everyone = person == MentionPerson::everyone();
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 0, 8, 0);
        row->setSpacing(8);
        if (everyone)
            row->addWidget(new EveryoneMark(this));
        else
            row->addWidget(new Avatar(person.name, person.avatarUrl, 20, std::nullopt, images, this));
        auto *name = new QLabel(person.name, this);
        name->setObjectName(QStringLiteral("mentionName"));
        name->setTextFormat(Qt::PlainText);
        name->setFont(ConversationBits::font(13));
        // The stretch gives the name all the spare width, which pushes the note of the everyone
        // entry to the right edge.
        row->addWidget(name, 1);
        if (everyone) {
            auto *note = new QLabel(QStringLiteral("Notifies all members"), this);
            note->setObjectName(QStringLiteral("mentionNote"));
            note->setFont(Theme::font(Theme::TextStyle::caption));
            Shade::set(note, Shade::secondary);
            row->addWidget(note);
        }
        // The labels pass clicks to the row.
        for (QWidget *child : findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // A row without the highlight paints nothing, so the panel drawn by MentionList shows
        // through.
        if (!isChecked())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::Highlight);
        fill.setAlphaF(0.18);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    // A click checks nothing: the highlight belongs to the composer.
    void nextCheckState() override { }
};

} // namespace

MentionList::MentionList(ImageCache *images, QWidget *parent) : QWidget(parent), m_images(images)
{
    setObjectName(QStringLiteral("mentionList"));
    setAccessibleName(QStringLiteral("Mention someone"));
    setFixedWidth(listWidth);
    setFocusPolicy(Qt::NoFocus);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(padding, padding, padding, padding);
    m_column->setSpacing(0);

    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(20);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 38));
    setGraphicsEffect(shadow);
}

void MentionList::setOptions(const QList<MentionPerson> &options, int active)
{
    // Rows are rebuilt only when the people change. Moving the highlight with the same list goes
    // straight to the loop at the end and keeps the existing widgets.
    if (options != m_options) {
        m_options = options;
        // Later: the click of one of these rows may be what is running now.
        for (QAbstractButton *row : std::as_const(m_rows)) {
            // A row waiting for deletion still exists until the event loop runs. Taking it out of
            // the layout and hiding it keeps it from holding space beside the new rows.
            m_column->removeWidget(row);
            row->hide();
            row->deleteLater();
        }
        m_rows.clear();
        for (const MentionPerson &person : options) {
            auto *row = new MentionRow(person, m_images, this);
            // The lambda keeps its own copy of the person, so replacing m_options does not affect
            // it. `pick` is read at the moment of the click and may therefore be set after the
            // rows are built.
            connect(row, &QAbstractButton::clicked, this, [this, person] {
                if (pick)
                    pick(person);
            });
            m_column->addWidget(row);
            m_rows.append(row);
        }
        // Runs after the loop so that the shaded note of a new row is covered as well.
        Shade::refresh(this);
        // Three people give 2 * 4 + 28 * 3 = 92; an empty list leaves the bare padding of 8.
        setFixedHeight(2 * padding + rowHeight * static_cast<int>(options.size()));
    }
    // An index that matches no row, such as -1, is stored as it is and leaves every row without a
    // highlight.
    m_active = active;
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setChecked(i == active);
}

void MentionList::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 1-point pen straddles its path. Moving the path in by half a point keeps the whole border
    // inside the widget.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(Theme::separator(palette()), 1));
    painter.setBrush(palette().color(QPalette::Window));
    painter.drawRoundedRect(shape, 10, 10);
}

void MentionList::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
}
