/*
 * Builds the sheet in which the user picks a display or a window to share. The constructor asks
 * whether capture is possible, reads the choices once and builds both the grid and the
 * explanation; `refresh()` then shows the one that `m_allowed` calls for. A click on an entry goes
 * through `choose()`, which closes the sheet before it hands the source to the call store. What
 * the sheet needs to know comes through `m_sources`, so a caller can replace either question.
 */
#include "calls/SharePicker.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>

#include "calls/CallStore.h"
#include "calls/X11Displays.h"
#include "viewkit/SheetLayout.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

constexpr int pickerWidth = 640;
constexpr int pickerMargin = 20;
constexpr int pickerGridHeight = 380;
// Has to equal the default `spacing` of `columns()`, because `buildGrid()` counts its columns with
// that default.
constexpr int pickerGap = 12;
constexpr int entryPadding = 8;
// The constructor of an entry reserves this height and `paintEvent()` draws into it, so both must
// use the same value.
constexpr int entryPictureHeight = 110;

// Gives an empty list without a call store, without media, or with media that is no ProviderMedia:
// `dynamic_cast` gives null in the last two cases.
QList<ProviderMedia::ShareChoice> choicesOfMedia(CallStore *calls)
{
    auto *media = calls ? dynamic_cast<ProviderMedia *>(calls->media()) : nullptr;
    return media ? media->shareChoices() : QList<ProviderMedia::ShareChoice>();
}

QFont noteFont()
{
    QFont font = Theme::font(Theme::TextStyle::caption);
    font.setPointSizeF(font.pointSizeF() - 1);
    return font;
}

} // namespace

ShareChoiceButton::ShareChoiceButton(const ProviderMedia::ShareChoice &choice, QWidget *parent)
    : QAbstractButton(parent), m_choice(choice)
{
    setObjectName(QStringLiteral("shareChoice"));
    setAccessibleName(QStringLiteral("Share ") + choice.name);
    setToolTip(choice.name);
    setCursor(Qt::PointingHandCursor);
    // Equals the default `minimum` of `columns()`. A larger value here would make the counted
    // columns wider than the sheet, and the grid has no horizontal scroll bar.
    setMinimumWidth(180);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(entryPadding, entryPadding, entryPadding, entryPadding);
    column->setSpacing(6);
    // The picture is painted; this keeps its place in the column (no spacing follows a spacer).
    column->addSpacing(entryPictureHeight + 6);
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setFont(Theme::font(Theme::TextStyle::caption));
    m_name->setAlignment(Qt::AlignHCenter);
    // QLabel would otherwise detect rich text by itself and render a name that looks like markup.
    m_name->setTextFormat(Qt::PlainText);
    // With its width hint ignored, a long name cannot widen the entry and its grid column;
    // `resizeEvent()` cuts the text to the width instead.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_name->setText(choice.name);
    column->addWidget(m_name);
    if (choice.source.isDisplay()) {
        auto *note = new QLabel(QStringLiteral("Others can ask to control it"), this);
        note->setObjectName(QStringLiteral("controlNote"));
        note->setFont(noteFont());
        note->setAlignment(Qt::AlignHCenter);
        Shade::set(note, Shade::secondary);
        column->addWidget(note);
    }
    // Spare height goes below the labels, so the reserved gap stays under the painted picture.
    column->addStretch(1);
    Shade::refresh(this);
}

// The name keeps to one line, cut with an ellipsis.
void ShareChoiceButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    // Cuts the full name from `m_choice`, not the label's present text, so an entry that grows
    // gets its lost letters back. An entry 180 wide leaves 180 - 2 × 8 = 164 pixels.
    m_name->setText(m_name->fontMetrics().elidedText(m_choice.name, Qt::ElideRight, width() - 2 * entryPadding));
}

void ShareChoiceButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor face = palette().color(QPalette::WindowText);
    // Pressed wins over hovered, as the pointer is usually over the entry in both cases.
    face.setAlphaF(isDown() ? 0.12 : underMouse() ? 0.08 : 0.05);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(outline, face);
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        // The painter has no brush at this point, so this draws the focus ring alone and leaves
        // the face as it is.
        painter.drawPath(outline);
    }

    const QRect frame(entryPadding, entryPadding, width() - 2 * entryPadding, entryPictureHeight);
    if (m_choice.thumbnail.isNull()) {
        painter.fillRect(frame, Theme::quaternaryFill(palette()));
        return;
    }
    const QSize fitted = m_choice.thumbnail.size().scaled(frame.size(), Qt::KeepAspectRatio);
    // `QRect::center()` rounds down when the size is even, hence the + 1. In a frame of 164 by
    // 110, a 1920 by 1080 thumbnail is scaled to 164 by 92 and lands at (8, 17), with 9 pixels
    // free above and below.
    const QRect target(frame.center().x() - fitted.width() / 2 + 1, frame.center().y() - fitted.height() / 2 + 1,
                       fitted.width(), fitted.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_choice.thumbnail);
}

SharePicker::SharePicker(CallStore *calls, QWidget *parent) : SharePicker(calls, Sources {}, parent) { }

SharePicker::SharePicker(CallStore *calls, Sources sources, QWidget *parent)
    : QDialog(parent), m_calls(calls), m_sources(std::move(sources))
{
    // Empty members are filled in before anything calls them; both are called further down in this
    // constructor.
    if (!m_sources.captureAllowed)
        m_sources.captureAllowed = [] { return X11Displays::available(); };
    if (!m_sources.choices)
        m_sources.choices = choicesOfMedia;
    setObjectName(QStringLiteral("sharePicker"));
    setWindowTitle(QStringLiteral("Share your screen"));
    m_allowed = m_sources.captureAllowed();

    QVBoxLayout *stack = SheetLayout::stack(this, pickerWidth, pickerMargin, 12);
    auto *heading = new QLabel(QStringLiteral("Share your screen"), this);
    heading->setFont(Theme::font(Theme::TextStyle::headline, QFont::DemiBold));
    stack->addWidget(heading);
    // The choices are read once, when the sheet opens.
    stack->addWidget(buildGrid(m_sources.choices(calls)));
    // Built even when capture is possible, because `refresh()` sets the visibility of both parts
    // and `askAgain()` may switch between them.
    stack->addWidget(buildPermission());

    auto *row = new QHBoxLayout();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Push buttons in a dialog are auto-default, so Enter could otherwise press Cancel and close
    // the sheet.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addStretch(1);
    row->addWidget(cancel);
    stack->addLayout(row);
    Shade::refresh(this);
    // Dereferences `m_grid` and `m_permission`, so it has to come after both are built.
    refresh();
}

// n columns need n × minimum + (n - 1) × spacing, so one spacing is added to the width before
// dividing. The sheet's inner width gives (640 - 40 + 12) / (180 + 12) = 3 in whole numbers. A
// width too small for one column still gives 1.
int SharePicker::columns(int width, int minimum, int spacing)
{
    return qMax(1, (width + spacing) / (minimum + spacing));
}

QWidget *SharePicker::buildGrid(const QList<ProviderMedia::ShareChoice> &choices)
{
    m_grid = new QScrollArea(this);
    m_grid->setObjectName(QStringLiteral("shareGrid"));
    m_grid->setFixedHeight(pickerGridHeight);
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content follows the viewport's width, which lets the stretched columns fill the sheet.
    m_grid->setWidgetResizable(true);
    auto *content = new QWidget(m_grid);
    content->setAutoFillBackground(false);
    m_grid->viewport()->setAutoFillBackground(false);
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(pickerGap);
    grid->setVerticalSpacing(pickerGap);
    grid->setAlignment(Qt::AlignTop);
    const int count = columns(pickerWidth - 2 * pickerMargin);
    // Columns without an entry get the same stretch, so a single choice does not spread over the
    // whole row.
    for (int column = 0; column < count; ++column)
        grid->setColumnStretch(column, 1);
    for (qsizetype index = 0; index < choices.size(); ++index) {
        auto *button = new ShareChoiceButton(choices.at(index), content);
        // Copied for the lambda, because the list is a temporary of the constructor and is gone by
        // the time of a click.
        const ShareSource source = choices.at(index).source;
        connect(button, &QAbstractButton::clicked, this, [this, source] { choose(source); });
        // Fills row by row: with three columns, index 4 goes to row 1, column 1. Top alignment
        // lets entries with and without the control note share a row at their own heights.
        grid->addWidget(button, int(index / count), int(index % count), Qt::AlignTop);
    }
    m_grid->setWidget(content);
    return m_grid;
}

QWidget *SharePicker::buildPermission()
{
    m_permission = new QWidget(this);
    m_permission->setObjectName(QStringLiteral("permission"));
    auto *column = new QVBoxLayout(m_permission);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *needs = new QLabel(QStringLiteral("IVRA Connect needs an X11 session to share your screen."), m_permission);
    needs->setWordWrap(true);
    auto *how = new QLabel(QStringLiteral("Sign in to an X11 session, or start IVRA Connect with "
                                          "QT_QPA_PLATFORM=xcb, then open IVRA Connect again."),
                           m_permission);
    how->setWordWrap(true);
    how->setFont(Theme::font(Theme::TextStyle::callout));
    Shade::set(how, Shade::secondary);
    // No settings page can turn on X11, so there is no button to open one.
    auto *row = new QHBoxLayout();
    auto *ask = new QPushButton(QStringLiteral("Ask again"), m_permission);
    ask->setObjectName(QStringLiteral("askAgain"));
    ask->setAutoDefault(false);
    connect(ask, &QPushButton::clicked, this, &SharePicker::askAgain);
    row->addWidget(ask);
    row->addStretch(1);
    column->addWidget(needs);
    column->addWidget(how);
    column->addLayout(row);
    return m_permission;
}

void SharePicker::refresh()
{
    m_grid->setVisible(m_allowed);
    m_permission->setVisible(!m_allowed);
}

void SharePicker::askAgain()
{
    m_allowed = m_sources.captureAllowed();
    refresh();
}

void SharePicker::choose(const ShareSource &source)
{
    // A guarded copy on the stack: `accept()` runs the slots connected to the dialog, which may
    // delete the sheet or the call store. No member is used after it.
    QPointer<CallStore> calls = m_calls;
    accept();
    if (calls)
        calls->startShare(source);
}

void SharePicker::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // The constructor's refresh saw only the palette of that moment, so a later palette change
    // needs another one.
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
}
