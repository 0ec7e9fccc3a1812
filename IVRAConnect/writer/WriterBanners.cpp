/*
 * Shows coloured panels above a document, built anew from a State value each time. present()
 * empties the column, works out which notes apply, and fills a fresh panel from banner() for each.
 * Nothing of the old state is kept between calls, so a caller passes the full state every time.
 * The buttons do no work here: their clicks go out as the class's own signals, and a later
 * present() shows the outcome.
 */
#include "writer/WriterBanners.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "viewkit/ErrorText.h"
#include "viewkit/Icons.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"
#include "viewkit/TintedPanel.h"
#include "writer/WriterPanelParts.h"

WriterBanners::WriterBanners(QWidget *parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("banners"));
    m_column->setSpacing(8);
    // An empty state leaves the widget hidden, without bottom margin, until there is something to
    // show.
    present({});
}

// Returns the layout rather than the panel; callers get the panel back with parentWidget() and use
// it as the parent of what they add.
QVBoxLayout *WriterBanners::banner(Theme::SystemColor color, qreal opacity, const QString &name)
{
    auto *panel = new TintedPanel(color, opacity, this);
    panel->setObjectName(name);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    m_column->addWidget(panel);
    return column;
}

void WriterBanners::present(const State &state)
{
    // takeAt() hands the item over, and deleting a layout item does not delete its widget, so both
    // are deleted. Deleting the panel takes its labels, buttons and inner layouts with it.
    while (QLayoutItem *item = m_column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const bool conflict = state.status == WriterAutosave::Status::conflict;
    // An error status without a text shows no banner, which also makes reading *state.error below
    // valid.
    const bool failed = state.status == WriterAutosave::Status::error && state.error;
    // One flag drives both the bottom margin and the visibility, so the gap of 8 under the banners
    // exists only together with a banner.
    const bool any = state.notice || conflict || failed;
    m_column->setContentsMargins(16, 0, 16, any ? 8 : 0);
    setVisible(any);
    // The notice is independent of the save status and can stand above either of the other two.
    // Those exclude each other, because status holds a single value.
    if (state.notice) {
        QVBoxLayout *column = banner(Theme::SystemColor::green, 0.1, QStringLiteral("notice"));
        QWidget *panel = column->parentWidget();
        auto *row = new QHBoxLayout;
        auto *icon = new QLabel(panel);
        // The pixmap is drawn in the palette's colour of this moment and keeps it until the next
        // present().
        icon->setPixmap(Icons::icon(QStringLiteral("checkmark.circle"), Theme::color(Theme::SystemColor::green, palette()))
                            .pixmap(16, 16));
        auto *text = WriterPanelText::label(*state.notice, panel, Theme::TextStyle::body, QFont::Normal, true);
        Shade::set(text, Shade::green);
        row->addWidget(icon);
        row->addWidget(text, 1);
        column->addLayout(row);
    }
    if (conflict) {
        QVBoxLayout *column = banner(Theme::SystemColor::orange, 0.14, QStringLiteral("conflict"));
        QWidget *panel = column->parentWidget();
        column->addWidget(WriterPanelText::label(conflictTitle(), panel, Theme::TextStyle::headline, QFont::DemiBold, true));
        column->addWidget(WriterPanelText::label(conflictText(), panel, Theme::TextStyle::body, QFont::Normal, true));
        auto *buttons = new QHBoxLayout;
        auto *copy = new QPushButton(QStringLiteral("Copy my text"), panel);
        copy->setObjectName(QStringLiteral("copyMyText"));
        // A signal connected to a signal: the click is passed on as it is. The connection ends
        // when the next rebuild deletes the button.
        connect(copy, &QPushButton::clicked, this, &WriterBanners::copyRequested);
        auto *reload = new QPushButton(QStringLiteral("Reload"), panel);
        reload->setObjectName(QStringLiteral("reload"));
        connect(reload, &QPushButton::clicked, this, &WriterBanners::reloadRequested);
        buttons->addWidget(copy);
        buttons->addWidget(reload);
        // The stretch takes the spare width, so the two buttons stay together at the leading edge.
        buttons->addStretch(1);
        column->addLayout(buttons);
        // The copy confirmation and the reload problem are read only inside the conflict; with any
        // other status they are ignored, even when set.
        if (state.copied)
            column->addWidget(WriterPanelText::label(*state.copied, panel, Theme::TextStyle::callout, QFont::Normal, true));
        if (state.reloadProblem)
            column->addWidget(new ErrorText(*state.reloadProblem, panel));
    }
    if (failed) {
        QVBoxLayout *column = banner(Theme::SystemColor::red, 0.08, QStringLiteral("saveError"));
        QWidget *panel = column->parentWidget();
        column->addWidget(new ErrorText(*state.error, panel));
        auto *again = new QPushButton(QStringLiteral("Try saving again"), panel);
        again->setObjectName(QStringLiteral("trySavingAgain"));
        connect(again, &QPushButton::clicked, this, &WriterBanners::retryRequested);
        // The alignment keeps the button at its natural width; without it the column would let it
        // fill the row.
        column->addWidget(again, 0, Qt::AlignLeading);
    }
}

QString WriterBanners::conflictTitle()
{
    return QStringLiteral("Someone else edited this — reload");
}

QString WriterBanners::conflictText()
{
    return QStringLiteral("Your latest changes were not saved, because the document changed since you opened it. "
                          "Copy your text first if you need it, then reload to see the newest version.");
}
