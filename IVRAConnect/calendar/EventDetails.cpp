/*
 * Shows one occurrence in a dialog where the viewer can answer, join, copy, export, duplicate,
 * edit or delete it. The constructor builds the lasting frame once; refresh() then brings it in
 * line with the model's event and rebuilds the detail rows only when that event differs from the
 * one last built. The model's sheetChanged signal refreshes or closes the dialog, and nowChanged
 * updates just the join button. Answers and deletion run as coroutines that share one busy flag,
 * the download has its own, and both check that the dialog still exists after waiting.
 */
#include "calendar/EventDetails.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QDesktopServices>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

#include "calendar/CalendarColors.h"
#include "calendar/CalendarModel.h"
#include "calendar/CalendarText.h"
#include "viewkit/ActionOutcome.h"
#include "viewkit/OneLineLabel.h"
#include "service/APIError.h"
#include "viewkit/ErrorText.h"
#include "viewkit/ExternalLinks.h"
#include "viewkit/Icons.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"
#include "viewkit/TintedPanel.h"

namespace {

constexpr int sheetWidth = 460;
constexpr int sheetMargin = 20;
// 460 less two margins of 20 leaves 420. FittingScroll measures its content at this width, so it
// has to match the sheet's real margins or the height comes out wrong.
constexpr int contentWidth = sheetWidth - 2 * sheetMargin;
constexpr int symbolColumn = 18;
constexpr int rowSpacing = 10;
constexpr int copiedForMs = 2000;

// The answers offered, in order, with their labels.
const QList<std::pair<QString, QString>> &answerChoices()
{
    // The first of each pair is the wire value handed to the model. "needs_action" is not offered,
    // so an answer once given can be changed here but not taken back.
    static const QList<std::pair<QString, QString>> choices {{QStringLiteral("accepted"), QStringLiteral("Yes")},
                                                             {QStringLiteral("tentative"), QStringLiteral("Maybe")},
                                                             {QStringLiteral("declined"), QStringLiteral("No")}};
    return choices;
}

QColor responseTint(const QString &response, const QPalette &palette)
{
    if (response == QLatin1String("accepted"))
        return Theme::color(Theme::SystemColor::green, palette);
    if (response == QLatin1String("tentative"))
        return Theme::color(Theme::SystemColor::orange, palette);
    if (response == QLatin1String("declined"))
        return Theme::color(Theme::SystemColor::red, palette);
    // No reply and unknown answers share the neutral tint.
    return Theme::secondaryText(palette);
}

bool isWeb(const QUrl &url)
{
    // Checks the parsed URL, not its text: another scheme fails, and so does a web scheme without
    // a host.
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

QLabel *plain(const QString &text, QWidget *parent, bool selectable = false)
{
    auto *label = new QLabel(text, parent);
    // Without a fixed format QLabel guesses, and a location or title that looks like HTML would be
    // rendered as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLabel *symbolLabel(const QString &symbol, const QColor &color, int side, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setProperty("symbol", symbol);
    // The pixmap is rendered in one colour for the parent's pixel ratio and does not follow the
    // palette, which is why changeEvent() has the rows built again.
    label->setPixmap(Icons::icon(symbol, color).pixmap(QSize(side, side), parent->devicePixelRatioF()));
    return label;
}

// The event's colour as a small filled circle.
class ColorDot final : public QWidget {
public:
    explicit ColorDot(QWidget *parent) : QWidget(parent) { setFixedSize(10, 10); }
    void setColor(const QColor &color)
    {
        m_color = color;
        update();
    }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_color;
};

// A scroll area as tall as its content, so that the sheet grows with it up to its limit.
class FittingScroll final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    // The content wraps, so its height depends on its width and is asked for at the width the
    // sheet gives it. The dialog's adjustSize() picks this up; once the dialog reaches its maximum
    // height the area scrolls instead.
    QSize sizeHint() const override
    {
        const QWidget *content = widget();
        if (!content)
            return QScrollArea::sizeHint();
        const int height = content->hasHeightForWidth() ? content->heightForWidth(contentWidth) : content->sizeHint().height();
        return {contentWidth, height + 2 * frameWidth()};
    }
    // A small minimum lets the area shrink and scroll rather than force the sheet to the full
    // height of its content.
    QSize minimumSizeHint() const override { return {contentWidth, 60}; }
};

// A link on one line, shortened in the middle to the width it gets.
class LinkLine final : public QLabel {
public:
    LinkLine(QUrl url, QWidget *parent) : QLabel(parent), m_url(std::move(url))
    {
        setTextFormat(Qt::RichText);
        setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        // A click then only emits linkActivated, which rebuildDetails() connects to openWeb(), so
        // the URL is checked before it is opened.
        setOpenExternalLinks(false);
        setToolTip(m_url.toString());
        // The width hint is ignored, so a long URL cannot push the row wider than the sheet.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // A first estimate before any layout has run, 420 − 18 − 10 = 392; resizeEvent() replaces
        // it with the real width.
        elide(contentWidth - symbolColumn - rowSpacing);
    }
    QUrl url() const { return m_url; }
    // Without a minimum width of zero, the text set last would keep the line from getting narrower
    // again.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // Setting text during a resize is acceptable here because the text has no say in the
        // width; otherwise the two could keep triggering each other.
        elide(width());
        QLabel::resizeEvent(event);
    }

private:
    void elide(int width)
    {
        // Only the visible text is shortened, and never to less than 40 pixels; the link target
        // stays complete.
        const QString shown = fontMetrics().elidedText(m_url.toString(), Qt::ElideMiddle, qMax(width, 40));
        // Both values are escaped because the label reads HTML, where a bare "&" of a query could
        // start an entity. They go in with a single arg() call, so percent signs in the encoded
        // URL, as in "%20", are not taken for place markers.
        setText(QStringLiteral("<a href=\"%1\">%2</a>")
                    .arg(QString::fromUtf8(m_url.toEncoded()).toHtmlEscaped(), shown.toHtmlEscaped()));
    }

    QUrl m_url;
};

// Opens a link from the sheet: web links only, whatever the text claimed.
void openWeb(const QString &link)
{
    // The link arrives as text from the label and is parsed and checked anew. Anything that is not
    // a web URL is dropped without a message.
    if (const std::optional<QUrl> url = ExternalLinks::httpURL(link); url && isWeb(*url))
        QDesktopServices::openUrl(*url);
}

} // namespace

EventDetails::EventDetails(CalendarModel *model, CalendarItem item, Hooks hooks, QWidget *parent)
    : QDialog(parent), m_model(model), m_item(std::move(item)), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("eventDetails"));
    setWindowTitle(m_item.event.title);
    setFixedWidth(sheetWidth);
    setMinimumHeight(300);
    setMaximumHeight(640);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(sheetMargin, sheetMargin, sheetMargin, sheetMargin);
    stack->setSpacing(12);
    stack->addWidget(buildTitleRow());
    stack->addWidget(buildDeleteConfirm());

    auto *scroll = new FittingScroll(this);
    scroll->setObjectName(QStringLiteral("scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the width of the viewport, so labels wrap to it; with the horizontal bar
    // switched off, wider content would be cut.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    m_details = new QWidget(scroll);
    m_details->setObjectName(QStringLiteral("details"));
    m_rows = new QVBoxLayout(m_details);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(11);
    scroll->setWidget(m_details);
    // The only stretching part: spare height goes to the details, and title, answers and close
    // button keep theirs.
    stack->addWidget(scroll, 1);

    stack->addWidget(buildAnswerRow());
    m_problemText = new ErrorText(QString(), this);
    m_problemText->setObjectName(QStringLiteral("problem"));
    m_problemText->hide();
    stack->addWidget(m_problemText);

    auto *closeRow = new QHBoxLayout();
    closeRow->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("close"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // one the user did not aim at. The other push buttons here are set the same way.
    close->setAutoDefault(false);
    // Leads to the override below, which also clears the model's sheet.
    connect(close, &QPushButton::clicked, this, &EventDetails::reject);
    closeRow->addWidget(close);
    stack->addLayout(closeRow);

    connect(m_model, &CalendarModel::sheetChanged, this, [this] {
        // Another sheet (the editor, another event) or none: this one has had its turn.
        if (!isOurs()) {
            // The model has already moved on, so the dialog ends through done() and leaves the
            // sheet alone. The visibility test keeps a dialog that is already closed from
            // finishing twice.
            if (isVisible())
                QDialog::done(QDialog::Rejected);
            return;
        }
        refresh();
    });
    // As time passes only the join button and its hint can change, so no full refresh is needed.
    connect(m_model, &CalendarModel::nowChanged, this, &EventDetails::updateJoin);
    // Set only now that the widgets exist: a palette change during construction would otherwise
    // reach refresh() with pointers not yet assigned.
    m_ready = true;
    refresh();
}

QString EventDetails::responseSymbol(const QString &response)
{
    static const QHash<QString, QString> symbols {{QStringLiteral("accepted"), QStringLiteral("checkmark.circle.fill")},
                                                  {QStringLiteral("tentative"), QStringLiteral("questionmark.circle")},
                                                  {QStringLiteral("needs_action"), QStringLiteral("circle")},
                                                  {QStringLiteral("declined"), QStringLiteral("xmark")}};
    // An unknown answer gets the same empty circle as no reply.
    return symbols.value(response, QStringLiteral("circle"));
}

QString EventDetails::linked(const QString &text)
{
    // A match ends at white space, quotes, angle brackets or parentheses, so a link written in
    // brackets does not swallow the closing one.
    static const QRegularExpression links(QStringLiteral("https?://[^\\s<>\"'()]+"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QString trailing = QStringLiteral(".,;:!?");
    QString html;
    qsizetype done = 0;
    QRegularExpressionMatchIterator matches = links.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        QString found = match.captured();
        // Punctuation at the end belongs to the sentence, not to the link.
        while (!found.isEmpty() && trailing.contains(found.back()))
            found.chop(1);
        const std::optional<QUrl> url = ExternalLinks::httpURL(found);
        // Skipping leaves the end of the copied text where it was, so the rejected match comes out
        // as ordinary escaped text with the next piece.
        if (!url || !isWeb(*url))
            continue;
        const qsizetype start = match.capturedStart();
        // The slice is always in range: matches do not overlap, and the shortening above can only
        // move the end of a link back.
        html += text.sliced(done, start - done).toHtmlEscaped();
        html += QStringLiteral("<a href=\"%1\">%2</a>")
                    .arg(QString::fromUtf8(url->toEncoded()).toHtmlEscaped(), found.toHtmlEscaped());
        // Counts the shortened link, so removed punctuation is still output. A match at 4 with 20
        // characters, the last a full stop, continues at 4 + 19 = 23, which is that full stop.
        done = start + found.size();
    }
    // The rest after the last link, or the whole text when there was none.
    html += text.sliced(done).toHtmlEscaped();
    // Line breaks and runs of spaces as the author typed them.
    return QStringLiteral("<div style=\"white-space:pre-wrap\">") + html + QStringLiteral("</div>");
}

QString EventDetails::answerSummary(const QList<CalendarAttendee> &attendees)
{
    // Fixes the order of the parts whatever the order of the attendees, for example "3 going · 1
    // no reply".
    static const QStringList order {QStringLiteral("accepted"), QStringLiteral("tentative"), QStringLiteral("declined"),
                                    QStringLiteral("needs_action")};
    QStringList parts;
    for (const QString &answer : order) {
        // An answer outside these four is not counted, so the numbers can add up to less than the
        // head count beside them.
        const auto count = std::count_if(attendees.cbegin(), attendees.cend(),
                                         [&](const CalendarAttendee &one) { return one.response == answer; });
        if (count > 0)
            parts.append(QString::number(count) + QLatin1Char(' ') + CalendarText::responseLabel().value(answer).toLower());
    }
    return parts.join(QStringLiteral(" \u00B7 "));
}

CalendarEvent EventDetails::current() const
{
    // Prefers the model's open event, which carries the latest changes, but only when it is the
    // same event. Otherwise the copy from construction serves, so callers always get an event to
    // work with.
    if (const std::optional<CalendarItem> open = m_model->open(); open && open->event.id == m_item.event.id)
        return open->event;
    return m_item.event;
}

CalendarItem EventDetails::shown() const
{
    // The event may be newer, but start and end remain those of the occurrence the dialog was
    // opened for.
    return CalendarItem {current(), m_item.start, m_item.end};
}

bool EventDetails::isOurs() const
{
    const std::optional<CalendarModel::Sheet> &sheet = m_model->sheet();
    // The item is wrapped in a Sheet of its own so that both ids are formed by the same rule.
    return sheet && sheet->id() == CalendarModel::Sheet {m_item}.id();
}

void EventDetails::reject()
{
    // Closing emits signals, and a handler may delete the dialog, so the members may be touched
    // afterwards only through this guard. The sheet is cleared only while it is still this one; a
    // sheet that has taken its place stays.
    const QPointer<EventDetails> self(this);
    QDialog::reject();
    // The model's sheet follows; a screen that drops this sheet then may do so at once.
    if (self && isOurs())
        m_model->setSheet(std::nullopt);
}

void EventDetails::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Ignored until construction is complete.
    if (Shade::isPaletteChange(event) && m_ready) {
        Shade::refresh(this);
        // The event is unchanged, so refresh() would keep the rows; forgetting what was built
        // forces new ones, with symbols in the new colours.
        m_built.reset();
        refresh();
    }
}

QWidget *EventDetails::buildTitleRow()
{
    auto *titleRow = new QWidget(this);
    titleRow->setObjectName(QStringLiteral("titleRow"));
    auto *line = new QHBoxLayout(titleRow);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);

    m_dot = new ColorDot(titleRow);
    m_dot->setObjectName(QStringLiteral("colorDot"));
    m_title = new QLabel(titleRow);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The font comes before the height limit, which is measured from it: a line spacing of 20
    // gives 41.
    m_title->setFont(Theme::font(Theme::TextStyle::title3, QFont::DemiBold));
    // At most two lines.
    m_title->setMaximumHeight(2 * QFontMetrics(m_title->font()).lineSpacing() + 1);
    m_title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(2);
    m_copy = icon(QStringLiteral("copy"), QStringLiteral("doc.on.clipboard"), QStringLiteral("Copy details"));
    connect(m_copy, &QToolButton::clicked, this, &EventDetails::copy);
    m_download = icon(QStringLiteral("download"), QStringLiteral("arrow.down.circle"), QStringLiteral("Download .ics"));
    connect(m_download, &QToolButton::clicked, this, &EventDetails::download);
    m_duplicate = icon(QStringLiteral("duplicate"), QStringLiteral("plus.square.on.square"), QStringLiteral("Duplicate"));
    // The event is fetched at the click, not when the button is made, so a change since then is
    // included. The edit button does the same.
    connect(m_duplicate, &QToolButton::clicked, this, [this] { m_model->duplicate(current()); });
    m_edit = icon(QStringLiteral("edit"), QStringLiteral("pencil"), QStringLiteral("Edit"));
    connect(m_edit, &QToolButton::clicked, this, [this] { m_model->edit(current()); });
    m_delete = icon(QStringLiteral("delete"), QStringLiteral("trash"), QStringLiteral("Delete"));
    connect(m_delete, &QToolButton::clicked, this, [this] {
        // The first click only opens the question; the removal happens in confirmDelete(). The
        // flag lets a refresh in between keep the panel open, as updateTitleRow() sets its
        // visibility from it.
        m_deleting = true;
        m_deleteConfirm->show();
        m_confirmDelete->setFocus();
        adjustSize();
    });
    for (QToolButton *button : {m_copy, m_download, m_duplicate, m_edit, m_delete})
        buttons->addWidget(button);

    line->addWidget(m_dot, 0, Qt::AlignVCenter);
    line->addWidget(m_title, 1, Qt::AlignVCenter);
    line->addLayout(buttons);
    return titleRow;
}

QToolButton *EventDetails::icon(const QString &name, const QString &symbol, const QString &help)
{
    // No icon is set here: updateTitleRow() draws it from the symbol property, so it can follow
    // the palette and the state of the copy button.
    auto *button = new QToolButton(this);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setFixedSize(24, 22);
    button->setIconSize(QSize(16, 16));
    // Reachable with the Tab key, while a mouse click leaves the focus where it is.
    button->setFocusPolicy(Qt::TabFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("symbol", symbol);
    button->setToolTip(help);
    button->setAccessibleName(help);
    return button;
}

QWidget *EventDetails::buildDeleteConfirm()
{
    m_deleteConfirm = new TintedPanel(Theme::SystemColor::red, 0.08, this);
    m_deleteConfirm->setObjectName(QStringLiteral("deleteConfirm"));
    auto *column = new QVBoxLayout(m_deleteConfirm);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);
    // Left empty, since the wording depends on whether the event repeats; updateTitleRow() fills
    // it in.
    m_deleteText = plain(QString(), m_deleteConfirm);
    m_deleteText->setObjectName(QStringLiteral("deleteText"));
    column->addWidget(m_deleteText);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), m_deleteConfirm);
    cancel->setObjectName(QStringLiteral("cancelDelete"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] {
        // The flag has to go as well as the panel, or the next refresh would show the question
        // again.
        m_deleting = false;
        m_deleteConfirm->hide();
        adjustSize();
    });
    m_confirmDelete = new QPushButton(QStringLiteral("Delete"), m_deleteConfirm);
    m_confirmDelete->setObjectName(QStringLiteral("confirmDelete"));
    m_confirmDelete->setAutoDefault(false);
    connect(m_confirmDelete, &QPushButton::clicked, this, &EventDetails::confirmDelete);
    buttons->addWidget(cancel);
    buttons->addWidget(m_confirmDelete);
    column->addLayout(buttons);
    m_deleteConfirm->hide();
    return m_deleteConfirm;
}

QWidget *EventDetails::buildAnswerRow()
{
    m_answers = new QWidget(this);
    m_answers->setObjectName(QStringLiteral("answers"));
    auto *line = new QHBoxLayout(m_answers);
    line->setContentsMargins(0, 4, 0, 0);
    line->setSpacing(8);
    m_prompt = new QLabel(m_answers);
    m_prompt->setObjectName(QStringLiteral("prompt"));
    m_prompt->setFont(Theme::font(Theme::TextStyle::caption, QFont::DemiBold));
    Shade::set(m_prompt, Shade::secondary);
    line->addWidget(m_prompt);
    for (const auto &[value, label] : answerChoices()) {
        auto *button = new QPushButton(label, m_answers);
        button->setObjectName(QStringLiteral("answer-") + value);
        // updateAnswers() finds the chosen button by this property and takes the icon from the one
        // below.
        button->setProperty("response", value);
        button->setProperty("symbol", responseSymbol(value));
        // A checkable button toggles itself on a click, before the model has accepted anything;
        // answer() sets it back at once.
        button->setCheckable(true);
        button->setAutoDefault(false);
        // The value is copied into the lambda under its own name because a structured binding
        // cannot be captured directly before C++20.
        connect(button, &QPushButton::clicked, this, [this, value = value] { answer(value); });
        m_answerButtons.append(button);
        line->addWidget(button);
    }
    line->addStretch(1);
    return m_answers;
}

void EventDetails::refresh()
{
    const CalendarEvent event = current();
    updateTitleRow(event);
    updateAnswers(event);
    // Compares the whole event. Rows that are still right stay, and with them any selected text;
    // on the first call nothing is built yet, so the comparison fails and the rows are made.
    if (m_built != event) {
        rebuildDetails(event);
        m_built = event;
    }
    // Must follow the rebuild, which may have replaced the join button with a new one that has no
    // colour or hint yet.
    updateJoin();
    updateBusy();
    adjustSize();
}

void EventDetails::updateTitleRow(const CalendarEvent &event)
{
    // The cast relies on buildTitleRow() having put a ColorDot there; the class is known only in
    // this file.
    static_cast<ColorDot *>(m_dot)->setColor(CalendarColors::color(event.color, palette()));
    m_title->setText(event.title);
    setWindowTitle(event.title);

    const QColor secondary = Theme::secondaryText(palette());
    const QString copySymbol = m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.clipboard");
    const QString copyHelp = m_copied ? QStringLiteral("Copied") : QStringLiteral("Copy details");
    // Set before the loop below, which reads the symbol back from the property.
    m_copy->setProperty("symbol", copySymbol);
    m_copy->setToolTip(copyHelp);
    m_copy->setAccessibleName(copyHelp);
    for (QToolButton *button : {m_copy, m_download, m_duplicate, m_edit})
        button->setIcon(Icons::icon(button->property("symbol").toString(), secondary));
    // Kept out of the loop because it is red rather than secondary.
    m_delete->setIcon(Icons::icon(QStringLiteral("trash"), Theme::color(Theme::SystemColor::red, palette())));

    // Editing and deleting act on the event as a whole, so for a repeating one the labels speak of
    // the series.
    const bool series = event.recurrence.has_value();
    const QString editHelp = series ? QStringLiteral("Edit series") : QStringLiteral("Edit");
    const QString deleteHelp = series ? QStringLiteral("Delete series") : QStringLiteral("Delete");
    m_edit->setToolTip(editHelp);
    m_edit->setAccessibleName(editHelp);
    m_delete->setToolTip(deleteHelp);
    m_delete->setAccessibleName(deleteHelp);
    // Edit and delete are for the organizer, and updateAnswers() shows its row to everyone else,
    // so a viewer sees one or the other.
    m_edit->setVisible(event.isOrganizer);
    m_delete->setVisible(event.isOrganizer);

    m_deleteText->setText((series ? QStringLiteral("Delete every occurrence of this series")
                                  : QStringLiteral("Delete this event"))
                          + QStringLiteral(" from everyone\u2019s calendar?"));
    m_deleteConfirm->setVisible(m_deleting);
    // The destructive button reads in red.
    QPalette destructive = palette();
    // Changes a copy of the sheet's palette, so only this button turns red.
    destructive.setColor(QPalette::ButtonText, Theme::destructiveText(destructive));
    m_confirmDelete->setPalette(destructive);
}

void EventDetails::updateAnswers(const CalendarEvent &event)
{
    m_answers->setVisible(!event.isOrganizer);
    m_prompt->setText(QStringLiteral("Going?")
                      + (event.recurrence ? QStringLiteral(" (every occurrence)") : QString()));
    const QPalette base = palette();
    const QColor accent = base.color(QPalette::Active, QPalette::Highlight);
    for (QPushButton *button : std::as_const(m_answerButtons)) {
        const bool chosen = button->property("response").toString() == event.myResponse;
        // Checking a button from code emits no clicked signal, so this cannot send an answer.
        button->setChecked(chosen);
        button->setProperty("selected", chosen);
        QPalette colors = base;
        // The chosen button uses the Active colours, so it still stands out when the window is in
        // the background.
        const QColor label = chosen ? base.color(QPalette::Active, QPalette::HighlightedText) : base.color(QPalette::ButtonText);
        if (chosen) {
            colors.setColor(QPalette::Button, accent);
            colors.setColor(QPalette::ButtonText, label);
        }
        button->setPalette(colors);
        // Drawn in the label's colour, as a pixmap icon would not change with the button's
        // palette.
        button->setIcon(Icons::icon(button->property("symbol").toString(), label));
    }
}

void EventDetails::rebuildDetails(const CalendarEvent &event)
{
    // The layout gives up its items but does not delete their widgets. Deletion waits for the
    // event loop, so a widget whose own event is being handled survives it; hiding at once keeps
    // the old rows from showing beside the new ones until then.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        // The layout item is separate from its widget. The stretch at the end is an item with no
        // widget at all.
        delete item;
    }
    // Both pointed into the rows just discarded. updateJoin() reads null as "no join section",
    // which stays true for an event without call or link.
    m_join = nullptr;
    m_joinHint = nullptr;

    const CalendarItem item = shown();
    const CalendarMath &math = m_model->math();
    const std::optional<QUrl> joinURL = CalendarText::joinURL(event);
    if (event.callConversationId || joinURL)
        m_rows->addWidget(buildJoin(event));

    // Each call of row() points this at the column of the new row, so a row must be filled before
    // the next one is made.
    QBoxLayout *content = nullptr;
    m_rows->addWidget(row(QStringLiteral("when"), QStringLiteral("clock"), QStringLiteral("When"), content));
    auto *when = plain(CalendarText::when(item, math), m_details, true);
    when->setObjectName(QStringLiteral("whenText"));
    content->addWidget(when);
    // Compared with the computer's zone, so the extra line appears only when the event's own zone
    // tells the viewer something new.
    if (const std::optional<QString> zone = CalendarText::zoneTime(item, QTimeZone::systemTimeZone())) {
        auto *zoneLine = new QWidget(m_details);
        zoneLine->setObjectName(QStringLiteral("zoneTime"));
        auto *line = new QHBoxLayout(zoneLine);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        auto *zoneText = plain(*zone, zoneLine, true);
        zoneText->setObjectName(QStringLiteral("zoneText"));
        zoneText->setFont(Theme::font(Theme::TextStyle::caption));
        const QColor secondary = Theme::secondaryText(palette());
        // As tall as a line of the caption, and aligned to the top so it stays beside the first
        // line if the text wraps.
        line->addWidget(symbolLabel(QStringLiteral("globe"), secondary, QFontMetrics(zoneText->font()).height(), zoneLine),
                        0, Qt::AlignTop);
        line->addWidget(zoneText, 1);
        Shade::set(zoneText, Shade::secondary);
        content->addWidget(zoneLine);
    }

    if (event.recurrence) {
        m_rows->addWidget(row(QStringLiteral("repeats"), QStringLiteral("repeat"), QStringLiteral("Repeats"), content));
        content->addWidget(plain(CalendarText::repeats(event, math), m_details, true));
    }
    // Also shown for an event with its own call conversation, where the join button ignores the
    // link.
    if (joinURL) {
        m_rows->addWidget(row(QStringLiteral("videoLink"), QStringLiteral("video"), QStringLiteral("Video call link"), content));
        auto *link = new LinkLine(*joinURL, m_details);
        link->setObjectName(QStringLiteral("videoLinkText"));
        connect(link, &QLabel::linkActivated, this, &openWeb);
        content->addWidget(link);
    }
    if (!event.location.isEmpty()) {
        m_rows->addWidget(row(QStringLiteral("location"), QStringLiteral("mappin.and.ellipse"), QStringLiteral("Location"), content));
        content->addWidget(plain(event.location, m_details, true));
    }
    if (!event.reminders.isEmpty()) {
        QStringList reminders;
        // Keeps the event's order: 60 and 45 read "1 hour before, 45 minutes before".
        for (int minutes : event.reminders)
            reminders.append(CalendarText::reminder(minutes));
        m_rows->addWidget(row(QStringLiteral("reminders"), QStringLiteral("bell"), QStringLiteral("Reminders"), content));
        content->addWidget(plain(reminders.join(QStringLiteral(", ")), m_details, true));
    }
    if (!event.description.isEmpty()) {
        m_rows->addWidget(row(QStringLiteral("description"), QStringLiteral("text.alignleft"), QStringLiteral("Description"), content));
        // linked() has already escaped the text, so the only markup in this rich text is its own.
        auto *description = new QLabel(linked(event.description), m_details);
        description->setObjectName(QStringLiteral("descriptionText"));
        description->setTextFormat(Qt::RichText);
        description->setWordWrap(true);
        description->setOpenExternalLinks(false);
        description->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                                             | Qt::LinksAccessibleByKeyboard);
        connect(description, &QLabel::linkActivated, this, &openWeb);
        content->addWidget(description);
    }
    // Added even when nobody is invited; the heading then reads "0 people".
    m_rows->addWidget(row(QStringLiteral("people"), QStringLiteral("person.2"), QStringLiteral("People"), content));
    buildPeople(event, content);
    // Takes up spare height, so a short list of rows stays at the top instead of spreading out.
    m_rows->addStretch(1);
}

QWidget *EventDetails::row(const QString &name, const QString &symbol, const QString &label, QBoxLayout *&content)
{
    auto *widget = new QWidget(m_details);
    widget->setObjectName(name);
    auto *line = new QHBoxLayout(widget);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(rowSpacing);
    const int side = QFontMetrics(font()).height();
    QLabel *mark = symbolLabel(symbol, Theme::secondaryText(palette()), side, widget);
    mark->setObjectName(QStringLiteral("symbol"));
    // The same width in every row, so the texts line up 18 + 10 = 28 pixels from the left.
    mark->setFixedWidth(symbolColumn);
    mark->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The label is not shown as text, so this is where assistive technology finds it.
    mark->setAccessibleName(label);
    line->addWidget(mark, 0, Qt::AlignTop);
    // Handed to the caller through the reference parameter. The row's layout owns it from
    // addLayout() on, so the caller adds to it but must not delete it.
    content = new QVBoxLayout();
    content->setSpacing(3);
    line->addLayout(content, 1);
    return widget;
}

QWidget *EventDetails::buildJoin(const CalendarEvent &event)
{
    auto *section = new QWidget(m_details);
    section->setObjectName(QStringLiteral("join"));
    auto *line = new QHBoxLayout(section);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    // A call conversation wins over a link, in the same order as join() decides, so the wording
    // matches what a click does.
    m_join = new QPushButton(event.callConversationId ? QStringLiteral("Join call") : QStringLiteral("Join video call"), section);
    m_join->setObjectName(QStringLiteral("joinButton"));
    m_join->setProperty("symbol", QStringLiteral("video.fill"));
    m_join->setAutoDefault(false);
    m_join->setCursor(Qt::PointingHandCursor);
    QFont bold = m_join->font();
    bold.setWeight(QFont::DemiBold);
    m_join->setFont(bold);
    // Measured after the bolder font is set; taken earlier, the hint could be too narrow for the
    // text.
    m_join->setMinimumSize(m_join->sizeHint() + QSize(16, 4));
    connect(m_join, &QPushButton::clicked, this, &EventDetails::join);
    // Empty for now: updateJoin() supplies the text and decides whether it shows.
    m_joinHint = plain(QString(), section);
    m_joinHint->setObjectName(QStringLiteral("joinHint"));
    m_joinHint->setWordWrap(false);
    m_joinHint->setFont(Theme::font(Theme::TextStyle::caption));
    Shade::set(m_joinHint, Shade::secondary);
    line->addWidget(m_join);
    line->addWidget(m_joinHint);
    line->addStretch(1);
    return section;
}

void EventDetails::buildPeople(const CalendarEvent &event, QBoxLayout *content)
{
    const qsizetype count = event.attendees.size();
    auto *heading = new QHBoxLayout();
    heading->setSpacing(0);
    auto *number = plain(QString::number(count) + (count == 1 ? QStringLiteral(" person") : QStringLiteral(" people")),
                         m_details);
    number->setObjectName(QStringLiteral("peopleCount"));
    number->setWordWrap(false);
    QFont medium = number->font();
    medium.setWeight(QFont::Medium);
    number->setFont(medium);
    // The two blanks are the gap to the number, since the layout has no spacing of its own.
    auto *summary = plain(QStringLiteral("  ") + answerSummary(event.attendees), m_details);
    summary->setObjectName(QStringLiteral("peopleSummary"));
    summary->setFont(Theme::font(Theme::TextStyle::caption));
    Shade::set(summary, Shade::secondary);
    // Two font sizes side by side, so both labels are aligned by baseline instead of by their
    // boxes.
    heading->addWidget(number, 0, Qt::AlignBaseline);
    heading->addWidget(summary, 1, Qt::AlignBaseline);
    content->addLayout(heading);

    const QPalette colors = palette();
    for (const CalendarAttendee &attendee : event.attendees) {
        auto *person = new QWidget(m_details);
        person->setObjectName(QStringLiteral("attendee"));
        person->setProperty("userId", attendee.userId);
        auto *line = new QHBoxLayout(person);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        const QFont caption = Theme::font(Theme::TextStyle::caption);
        QLabel *mark = symbolLabel(responseSymbol(attendee.response), responseTint(attendee.response, colors),
                                   QFontMetrics(caption).height(), person);
        mark->setObjectName(QStringLiteral("symbol"));
        auto *name = new OneLineLabel(attendee.name, person);
        name->setObjectName(QStringLiteral("name"));
        // The word replaces the organizer's answer, but the mark on the left still shows it.
        const QString answer = attendee.userId == event.organizer.userId
                                   ? QStringLiteral("Organizer")
                                   : CalendarText::responseLabel().value(attendee.response);
        auto *label = new QLabel(answer, person);
        label->setObjectName(QStringLiteral("answer"));
        label->setTextFormat(Qt::PlainText);
        label->setFont(caption);
        Shade::set(label, Shade::secondary);
        line->addWidget(mark);
        line->addWidget(name, 1);
        line->addWidget(label);
        content->addWidget(person);
    }
}

void EventDetails::updateJoin()
{
    // Null when the event has neither call nor link.
    if (!m_join)
        return;
    const CalendarItem item = shown();
    // The model's clock is read once, so colour and hint judge the same moment.
    const QDateTime now = m_model->now();
    const bool joinable = CalendarText::joinable(item, now);
    m_join->setProperty("joinable", joinable);
    // Never disabled: outside its time the button only turns grey.
    const QPalette base = palette();
    QPalette colors = base;
    colors.setColor(QPalette::Button, joinable ? base.color(QPalette::Active, QPalette::Highlight)
                                               : Theme::color(Theme::SystemColor::gray, base));
    colors.setColor(QPalette::ButtonText, Qt::white);
    m_join->setPalette(colors);
    m_join->setIcon(Icons::icon(QStringLiteral("video.fill"), Qt::white));
    // Not joinable means too early or over. For 10:00 to 11:00 the hint reads "Starts later." at
    // 09:45, is hidden at 09:55 and says the occurrence has ended at 11:05.
    m_joinHint->setText(joinable ? QString()
                                 : now >= item.end ? QStringLiteral("This occurrence has ended.")
                                                   : QStringLiteral("Starts later."));
    m_joinHint->setVisible(!joinable);
}

void EventDetails::updateBusy()
{
    // Answers and deletion both act on the event, so one in progress locks the other. A download
    // only reads it and locks just its own button.
    for (QPushButton *button : std::as_const(m_answerButtons))
        button->setEnabled(!m_busy);
    m_confirmDelete->setEnabled(!m_busy);
    m_download->setEnabled(!m_downloading);
}

void EventDetails::setProblem(std::optional<QString> problem)
{
    m_problem = std::move(problem);
    // Without a problem the text is cleared and hidden, so a success also removes the message of
    // an earlier failure.
    m_problemText->setText(m_problem.value_or(QString()));
    m_problemText->setVisible(m_problem.has_value());
    adjustSize();
}

void EventDetails::copy()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(CalendarText::details(shown(), m_model->math()));
    m_copied = true;
    // Only the title row depends on the flag, so the rest of the sheet is left alone.
    updateTitleRow(current());
    // Each copy resets on its own timer, so a second copy within the two seconds ends with the first.
    QTimer::singleShot(copiedForMs, this, [this] {
        // The timer is tied to the dialog and does not fire once that is destroyed.
        m_copied = false;
        updateTitleRow(current());
    });
}

void EventDetails::download()
{
    if (m_downloading)
        return;
    // Set before the request starts, so a second click finds it and returns.
    m_downloading = true;
    updateBusy();
    // The returned task is not kept: the coroutine runs on by itself and clears the flag at its
    // end.
    settleDownload(this, m_model->saveICS(current(), this));
}

void EventDetails::join()
{
    // Does not ask whether the occurrence is joinable, so a click works outside its time too.
    const CalendarEvent event = current();
    if (event.callConversationId) {
        // The sheet goes first; the screen may drop it then, so nothing of it is used after.
        const Hooks hooks = m_hooks;
        const QString conversation = *event.callConversationId;
        const QString title = event.title;
        // The conversation and title were copied above because this call may destroy the dialog
        // and its event.
        reject();
        if (hooks.joinCall)
            hooks.joinCall(conversation, title);
        return;
    }
    // A link opens in the browser and the sheet stays open, unlike with a call.
    if (const std::optional<QUrl> url = CalendarText::joinURL(event); url && isWeb(*url))
        QDesktopServices::openUrl(*url);
}

void EventDetails::answer(const QString &response)
{
    // Until the model has the new event, the buttons keep showing the answer it holds.
    updateAnswers(current());
    // Checked after the reset above, so even a click that is not sent leaves the buttons showing
    // the true answer.
    if (m_busy)
        return;
    m_busy = true;
    updateBusy();
    settle(this, m_model->respond(current(), response));
}

void EventDetails::confirmDelete()
{
    if (m_busy)
        return;
    // The panel stays open while the request runs and after a failure, because m_deleting is not
    // touched; the user can then try again or cancel.
    m_busy = true;
    updateBusy();
    settle(this, m_model->remove(current()));
}

// Works through a guarded pointer held in the coroutine's own frame, since the dialog may be
// destroyed during the wait. A bare pointer would then dangle.
QCoro::Task<> EventDetails::settle(QPointer<EventDetails> self, QCoro::Task<std::optional<QString>> request)
{
    std::optional<QString> problem;
    try {
        // An empty result means success; a text is the problem to show.
        problem = co_await request;
    } catch (const RequestCancelled &) {
    } catch (const std::exception &failure) {
        // Any other exception becomes a message. A cancelled request is swallowed above and counts
        // as no problem.
        problem = QString::fromUtf8(failure.what());
    }
    // Has to come right after the wait, before the first use of the dialog.
    if (!self)
        co_return;
    // Cleared before updateBusy(), which sets the buttons from this flag.
    self->m_busy = false;
    self->setProblem(std::move(problem));
    self->updateBusy();
}

QCoro::Task<> EventDetails::settleDownload(QPointer<EventDetails> self, QCoro::Task<> request)
{
    // The model shows export failures itself; only what it let through is logged.
    const ActionOutcome outcome = co_await outcomeOf(std::move(request));
    // Logged even when the dialog is already gone, so this comes before the check of the pointer.
    if (outcome.failure)
        qWarning("event download: %s", qPrintable(*outcome.failure));
    if (!self)
        co_return;
    // Reached after success and failure alike, so the button does not stay disabled.
    self->m_downloading = false;
    self->updateBusy();
}
