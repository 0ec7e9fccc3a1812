/*
 * Shows the documents the user can reach, with a form to create one, a search field and a delete
 * button on owned rows. The constructor builds all widgets once and starts load(). The coroutines
 * load(), createDocument() and remove() write their results into members, and showCreate() and
 * showDocuments() derive what is visible from those members alone. Each coroutine may resume after
 * the list has gone, so it checks a QPointer to the list before touching a member. Rows are cached
 * by document id and laid out again by layTable() at each showDocuments().
 */
#include "writer/WriterListView.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "service/Blanks.h"
#include "service/Graphemes.h"
#include "viewkit/Buttons.h"
#include "viewkit/ConfirmingButton.h"
#include "viewkit/ErrorText.h"
#include "viewkit/FailureText.h"
#include "viewkit/Format.h"
#include "viewkit/GroupBox.h"
#include "viewkit/Icons.h"
#include "viewkit/OneLineLabel.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"
#include "writer/AccessBadge.h"
#include "writer/WriterListParts.h"
#include "writer/WriterPanelParts.h"
#include "writer/WriterStore.h"

namespace {

// The list's page, on the text background.
class WriterListPage : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), palette().color(QPalette::Base)); }
};

// On the dark page a field's own fill would match the page and its frame vanish.
void writerListFitField(QLineEdit *field, const QPalette &page)
{
    // Starts from the page's palette and not the field's own, so repeated calls after scheme
    // changes give the same result and a return to the light scheme restores the normal fill.
    QPalette colours = page;
    if (Theme::isDark(page))
        colours.setColor(QPalette::Base, page.color(QPalette::Window));
    field->setPalette(colours);
}

} // namespace

WriterListView::WriterListView(WriterStore &store, QWidget *parent)
    : QScrollArea(parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("writerList"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *page = new WriterListPage(this);
    auto *outer = new QHBoxLayout(page);
    outer->setContentsMargins(20, 20, 20, 20);
    auto *body = new QWidget(page);
    body->setMaximumWidth(1000);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // These calls also create the widgets behind m_title, m_search, m_create and the other members
    // used below, so they must come before the palette, symbol and show calls.
    column->addWidget(header());
    column->addWidget(createForm());
    column->addWidget(documentsBox());
    column->addStretch(1);
    // The column takes the width up to its limit, from the leading edge.
    outer->addWidget(body, 1);
    outer->addStretch(0);
    setWidget(page);

    for (QLineEdit *field : { m_title, m_search })
        writerListFitField(field, palette());
    paintDoneSymbol();
    // Both run before the load starts, so the page opens with the create button disabled and the
    // spinner showing.
    showCreate();
    showDocuments();
    // Dropping the task does not stop the coroutine: it runs on, and redraws the list itself when
    // the reply comes.
    QCoro::Task<> loading = load();
    Q_UNUSED(loading);
}

QWidget *WriterListView::header()
{
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(WriterPanelText::label(QStringLiteral("Writer"), box, Theme::TextStyle::title2, QFont::DemiBold));
    QLabel *about = WriterPanelText::secondary(
        QStringLiteral("Write documents, share them with colleagues, comment on them and go back to earlier versions."),
        box);
    about->setWordWrap(true);
    column->addWidget(about);
    return box;
}

QWidget *WriterListView::createForm()
{
    auto *box = new GroupBox(QStringLiteral("New document"), 8, 6, this);
    box->setObjectName(QStringLiteral("newDocument"));
    auto *row = new QHBoxLayout;
    row->setSpacing(12);

    auto *field = new QWidget(box);
    field->setMaximumWidth(420);
    auto *fieldColumn = new QVBoxLayout(field);
    fieldColumn->setContentsMargins(0, 0, 0, 0);
    fieldColumn->setSpacing(4);
    QLabel *caption = WriterPanelText::label(QStringLiteral("Title"), field, Theme::TextStyle::callout);
    fieldColumn->addWidget(caption);
    m_title = new QLineEdit(field);
    m_title->setObjectName(QStringLiteral("documentTitle"));
    m_title->setPlaceholderText(QStringLiteral("For example: Q3 launch plan"));
    m_title->setAccessibleName(QStringLiteral("Title"));
    m_title->setMinimumWidth(160);
    caption->setBuddy(m_title);
    fieldColumn->addWidget(m_title);
    row->addWidget(field, 1, Qt::AlignBottom);

    auto *create = new ProminentButton(QStringLiteral("Create document"), box);
    create->setObjectName(QStringLiteral("createDocument"));
    create->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_create = create;
    row->addWidget(create, 0, Qt::AlignBottom);
    row->addStretch(0);
    box->content()->addLayout(row);

    m_createError = new ErrorText(QString(), box);
    m_createError->setObjectName(QStringLiteral("createProblem"));
    box->content()->addWidget(m_createError);

    // Return in the field reaches create() even while the button is disabled, so create() itself
    // has to turn away empty titles and a second request.
    connect(m_title, &QLineEdit::returnPressed, this, &WriterListView::create);
    connect(m_create, &QPushButton::clicked, this, &WriterListView::create);
    // textChanged also fires for text set by code, which is why keepTitle() meets its own
    // setText().
    connect(m_title, &QLineEdit::textChanged, this, &WriterListView::keepTitle);
    return box;
}

QWidget *WriterListView::documentsBox()
{
    auto *box = new GroupBox(QStringLiteral("Documents"), 10, 6, this);
    box->setObjectName(QStringLiteral("documents"));
    QVBoxLayout *column = box->content();
    QLabel *about = WriterPanelText::secondary(QStringLiteral("Documents you own and ones shared with you."), box, Theme::TextStyle::callout);
    about->setWordWrap(true);
    column->addWidget(about);

    m_loadError = new ErrorText(QString(), box);
    m_loadError->setObjectName(QStringLiteral("loadProblem"));
    column->addWidget(m_loadError);

    auto *spinner = new ProgressSpinner(ProgressSpinner::Size::small, box);
    spinner->setObjectName(QStringLiteral("loadingDocuments"));
    spinner->setAccessibleName(QStringLiteral("Loading documents"));
    m_loading = spinner;
    column->addWidget(spinner, 0, Qt::AlignLeft);

    // Made here and only shown or hidden later; paintDoneSymbol() looks up its symbol by object
    // name.
    m_empty = emptyState();
    column->addWidget(m_empty);

    m_search = new QLineEdit(box);
    m_search->setObjectName(QStringLiteral("documentSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search by title or owner"));
    m_search->setAccessibleName(QStringLiteral("Search by title or owner"));
    m_search->setClearButtonEnabled(true);
    m_search->setMaximumWidth(340);
    column->addWidget(m_search);
    // Each keystroke filters the documents already held; no request is sent. The signal's text is
    // not passed on, as showDocuments() reads the field itself.
    connect(m_search, &QLineEdit::textChanged, this, &WriterListView::showDocuments);

    m_done = new QWidget(box);
    m_done->setObjectName(QStringLiteral("removeMessage"));
    auto *done = new QHBoxLayout(m_done);
    done->setContentsMargins(0, 0, 0, 0);
    done->setSpacing(6);
    m_doneSymbol = new QLabel(m_done);
    m_doneSymbol->setProperty("symbol", QStringLiteral("checkmark.circle"));
    done->addWidget(m_doneSymbol);
    m_doneText = WriterPanelText::label(QString(), m_done, Theme::TextStyle::callout);
    m_doneText->setObjectName(QStringLiteral("removeMessageText"));
    Shade::set(m_doneText, Shade::green);
    done->addWidget(m_doneText);
    done->addStretch(1);
    column->addWidget(m_done);

    m_removeError = new ErrorText(QString(), box);
    m_removeError->setObjectName(QStringLiteral("removeProblem"));
    column->addWidget(m_removeError);

    m_table = new QWidget(box);
    m_table->setObjectName(QStringLiteral("documentTable"));
    m_grid = new QGridLayout(m_table);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(16);
    m_grid->setVerticalSpacing(8);
    // The title column takes the spare width; the others stay as wide as their contents need.
    m_grid->setColumnStretch(0, 1);
    // Five headings for the five cells that row() returns, in the same order; the blank one stands
    // over the delete buttons. They are only created here and get their places in layTable(),
    // which clears and refills the grid each time.
    for (const char *heading : { "Title", "Owner", "Your access", "Last edited", "" }) {
        QLabel *label = WriterPanelText::secondary(QString::fromUtf8(heading), m_table, Theme::TextStyle::caption, QFont::DemiBold);
        m_headings.append(label);
    }
    auto *divider = new QFrame(m_table);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    m_divider = divider;
    column->addWidget(m_table);

    m_noMatch = WriterPanelText::secondary(QString(), box);
    m_noMatch->setObjectName(QStringLiteral("noMatch"));
    m_noMatch->setWordWrap(true);
    column->addWidget(m_noMatch);
    return box;
}

QWidget *WriterListView::emptyState()
{
    auto *empty = new QWidget(this);
    empty->setObjectName(QStringLiteral("emptyState"));
    auto *column = new QVBoxLayout(empty);
    column->setContentsMargins(0, 20, 0, 20);
    column->setSpacing(6);
    auto *symbol = new QLabel(empty);
    symbol->setObjectName(QStringLiteral("emptySymbol"));
    symbol->setProperty("symbol", QStringLiteral("doc.text"));
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    column->addWidget(
        WriterPanelText::label(QStringLiteral("No documents yet"), empty, Theme::TextStyle::body, QFont::DemiBold), 0,
        Qt::AlignHCenter);
    QLabel *hint = WriterPanelText::secondary(QStringLiteral("Create one above. Documents others share with you show up here too."), empty);
    hint->setAlignment(Qt::AlignHCenter);
    hint->setWordWrap(true);
    column->addWidget(hint);
    return empty;
}

// Returns one row's cells in heading order, without placing them: layTable() uses the index in
// this list as the grid column. A cell added here needs a heading too, or the divider, which spans
// the headings, ends short.
QList<QWidget *> WriterListView::row(const WriterSummary &summary, QWidget *parent)
{
    const bool owner = summary.access == QLatin1StringView("owner");
    auto *title = new WriterTitleLink(summary.title, parent);
    title->setObjectName(QStringLiteral("title-") + summary.id);
    // The id is copied into the lambda, because the summary reference may not outlive this call
    // while the link does.
    connect(title, &QAbstractButton::clicked, this, [this, id = summary.id] { Q_EMIT open(id); });

    auto *name = new OneLineLabel(owner ? QStringLiteral("You") : summary.owner.name, parent);
    name->setObjectName(QStringLiteral("owner-") + summary.id);
    name->setMaximumWidth(220);

    auto *badge = new AccessBadge(summary.access, parent);
    badge->setObjectName(QStringLiteral("access-") + summary.id);

    QLabel *edited = WriterPanelText::secondary(lastEdited(summary), parent, Theme::TextStyle::callout);
    edited->setObjectName(QStringLiteral("edited-") + summary.id);

    QWidget *last = nullptr;
    // Only the owner gets a delete button. The button keeps its own copy of the summary, so it
    // deletes and names the document its row was made for.
    if (owner) {
        // The store and this list outlive the question: the button is the list's own.
        auto *remove = new ConfirmingButton(
            QStringLiteral("Delete"), QStringLiteral("Delete “") + summary.title + QStringLiteral("”?"),
            QStringLiteral("The document, its version history, comments and images are deleted for everyone it is "
                           "shared with. This cannot be undone."),
            QStringLiteral("Delete document"), [this, summary] { return this->remove(summary); }, parent);
        remove->setFont(Theme::font(Theme::TextStyle::callout));
        last = remove;
    } else {
        // An empty label keeps the row at five cells, under the same object name a delete button
        // would have.
        last = WriterPanelText::label(QString(), parent);
    }
    last->setObjectName(QStringLiteral("delete-") + summary.id);
    return { title, name, badge, edited, last };
}

QCoro::Task<> WriterListView::load()
{
    // The guard is taken before the first wait: afterwards `this` may be dangling, and only the
    // QPointer can tell.
    const QPointer<WriterListView> self(this);
    WriterStore &store = m_store;
    try {
        QList<WriterSummary> docs = co_await store.documents();
        if (!self)
            co_return;
        // From here on an empty list means the user has no documents, whereas an unset m_docs
        // means none have been received yet.
        m_docs = std::move(docs);
    } catch (const RequestCancelled &) {
        // A cancelled request changes nothing and shows no error. No member is touched, so this
        // path needs no check of the guard.
        co_return;
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        m_loadProblem = failureText(failure);
    }
    showDocuments();
}

void WriterListView::create()
{
    const QString title = m_title->text().trimmed();
    if (title.isEmpty() || m_creating)
        return;
    // Set before the coroutine starts, so a second Return or click during the request is turned
    // away above and cannot create the document twice.
    m_creating = true;
    m_createProblem.reset();
    showCreate();
    // The title goes in by value: the field may be edited, or destroyed, while the request runs.
    QCoro::Task<> creating = createDocument(title);
    Q_UNUSED(creating);
}

QCoro::Task<> WriterListView::createDocument(QString title)
{
    const QPointer<WriterListView> self(this);
    WriterStore &store = m_store;
    std::optional<APIError> problem;
    try {
        const WriterDocument made = co_await store.create(title);
        if (!self)
            co_return;
        // The signal is handled before the coroutine goes on, and a receiver may delete this list,
        // hence the second check of the guard after the handlers.
        Q_EMIT open(made.id);
    } catch (const RequestCancelled &) {
    } catch (const APIError &failure) {
        problem = failure;
    } catch (const std::exception &failure) {
        // Other errors are wrapped in an APIError, so showCreate() has one type to read. With no
        // field errors in it, the message itself is shown.
        problem = APIError(0, QStringLiteral("CLIENT"), failureText(failure));
    }
    // Opening the document may have dropped the list.
    if (!self)
        co_return;
    // Reached after success, failure and cancelling alike; leaving early with the list alive would
    // keep the button disabled for good.
    m_creating = false;
    m_createProblem = problem;
    showCreate();
}

// Takes the summary by value, since the row and the entry it came from may be replaced while the
// request runs.
QCoro::Task<> WriterListView::remove(WriterSummary summary)
{
    const QPointer<WriterListView> self(this);
    WriterStore &store = m_store;
    // The result of an earlier deletion is cleared and hidden first, so it cannot be taken for the
    // outcome of this one.
    m_removeMessage.reset();
    m_removeProblem.reset();
    showDocuments();
    try {
        co_await store.remove(summary.id);
        if (!self)
            co_return;
        // The entry is dropped from the held list instead of loading again. It is found by id and
        // not by position, because the list may have changed during the wait.
        if (m_docs)
            m_docs->removeIf([&](const WriterSummary &entry) { return entry.id == summary.id; });
        m_removeMessage = QStringLiteral("Deleted “") + summary.title + QStringLiteral("”.");
    } catch (const RequestCancelled &) {
        // The messages were already cleared above, so a cancelled deletion leaves the document
        // listed with no message at all.
        co_return;
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        m_removeProblem = failureText(failure);
    }
    // After a success this also discards the row's cells, among them the button that started the
    // deletion.
    showDocuments();
}

void WriterListView::keepTitle()
{
    const QString text = m_title->text();
    // The limit counts graphemes, what a reader sees as characters, so an emoji of several code
    // units counts once and the cut never splits one.
    if (Graphemes::count(text) > titleLimit) {
        // Read before setText(), which moves the cursor to the end. Text inserted in the middle
        // pushes the title's end over the limit, and the cursor stays where the user was typing,
        // or at the new end if that is shorter.
        const int cursor = m_title->cursorPosition();
        const QString kept = Graphemes::prefix(text, titleLimit);
        m_title->setText(kept); // comes back here once, within the limit
        m_title->setCursorPosition(qMin<int>(cursor, int(kept.size())));
        // The nested call made by setText() has already run showCreate().
        return;
    }
    showCreate();
}

void WriterListView::showCreate()
{
    // A title of blanks alone leaves the button disabled, as does a request under way.
    m_create->setEnabled(!m_creating && !Blanks::trimmed(m_title->text()).isEmpty());
    QString problem;
    // The server's complaint about the title field is preferred to the general message. It stays
    // visible while the user types, until the next create() clears it.
    if (m_createProblem)
        problem = m_createProblem->fieldErrors.value(QStringLiteral("title"), m_createProblem->message);
    m_createError->setText(problem);
    m_createError->setVisible(m_createProblem.has_value());
}

void WriterListView::showDocuments()
{
    // Exactly one of four states shows: the load error, the spinner, the empty state or the list.
    // The error wins over documents already held. The search field and the deletion messages
    // belong to the list, so they are hidden in the other three; deleting the last document
    // therefore shows the empty state without the “Deleted” line.
    const bool listed = !m_loadProblem && m_docs && !m_docs->isEmpty();
    m_loadError->setText(m_loadProblem.value_or(QString()));
    m_loadError->setVisible(m_loadProblem.has_value());
    m_loading->setVisible(!m_loadProblem && !m_docs);
    m_empty->setVisible(!m_loadProblem && m_docs && m_docs->isEmpty());
    m_search->setVisible(listed);
    m_doneText->setText(m_removeMessage.value_or(QString()));
    m_done->setVisible(listed && m_removeMessage);
    m_removeError->setText(m_removeProblem.value_or(QString()));
    m_removeError->setVisible(listed && m_removeProblem);

    // m_docs is only dereferenced when `listed` has proved it set. Otherwise nothing is shown, and
    // layTable() hides the rows that it keeps.
    const QList<WriterSummary> shown = listed ? passing(*m_docs, m_search->text()) : QList<WriterSummary>();
    layTable(shown);
    m_table->setVisible(!shown.isEmpty());
    m_noMatch->setText(
        QStringLiteral("No documents match “") + Blanks::trimmed(m_search->text()) + QStringLiteral("”."));
    m_noMatch->setVisible(listed && shown.isEmpty());
    // Comes last, so that it also reaches rows layTable() has just made.
    Shade::refresh(this);
}

void WriterListView::layTable(const QList<WriterSummary> &shown)
{
    // Rows are kept while their summary stays the same, so a search only moves and hides them
    // (and the keyboard focus stays on a row that stays).
    while (QLayoutItem *item = m_grid->takeAt(0))
        delete item;
    QHash<QString, std::pair<WriterSummary, QList<QWidget *>>> kept;
    // Goes through all documents, not just the shown ones, so a row the search filters out keeps
    // its widgets and returns unchanged when the search is cleared.
    for (const WriterSummary &summary : m_docs.value_or(QList<WriterSummary>())) {
        // Of entries with the same id the first wins; a second set of cells would have no place in
        // the hash.
        if (kept.contains(summary.id))
            continue;
        auto made = m_rows.find(summary.id);
        // The whole summary is compared, not just the id: a new title or edit time makes a new
        // row, and the old one stays in m_rows to be discarded below.
        if (made != m_rows.end() && made->first == summary) {
            kept.insert(summary.id, *made);
            m_rows.erase(made);
        } else {
            kept.insert(summary.id, { summary, row(summary, m_table) });
        }
    }
    // What is left in m_rows belongs to deleted documents or outdated summaries. The cells are
    // hidden at once but deleted later, as this may be running inside a signal or callback of one
    // of them.
    for (const auto &[summary, cells] : std::as_const(m_rows))
        for (QWidget *cell : cells) {
            cell->hide();
            cell->deleteLater();
        }
    m_rows = kept;

    const Qt::Alignment leading = Qt::AlignLeft | Qt::AlignVCenter;
    for (int column = 0; column < m_headings.size(); ++column)
        m_grid->addWidget(m_headings.at(column), 0, column, leading);
    m_grid->addWidget(m_divider, 1, 0, 1, int(m_headings.size()));
    QSet<QString> placed;
    int line = 2;
    for (const WriterSummary &summary : shown) {
        if (placed.contains(summary.id))
            continue;
        placed.insert(summary.id);
        const QList<QWidget *> &cells = m_rows.value(summary.id).second;
        // The title gets no horizontal alignment, so it fills its column and wraps at the full
        // width. The other cells keep their hinted width at the leading edge.
        for (int column = 0; column < cells.size(); ++column)
            m_grid->addWidget(cells.at(column), line, column, column == 0 ? Qt::AlignVCenter : leading);
        ++line;
    }
    // Cells not placed are outside the grid but still children of the table, so they must be
    // hidden or they would be drawn at their old position.
    for (const auto &[summary, cells] : std::as_const(m_rows))
        for (QWidget *cell : cells)
            cell->setVisible(placed.contains(summary.id));
}

QList<WriterSummary> WriterListView::passing(const QList<WriterSummary> &docs, const QString &query)
{
    // Upper and lower case and outer blanks are ignored: “ PLAN ” finds “Q3 launch plan”. A query
    // of blanks alone passes every document.
    const QString needle = Blanks::trimmed(query).toLower();
    if (needle.isEmpty())
        return docs;
    QList<WriterSummary> shown;
    // The owner is matched by the name in the summary, even on the user's own rows, where the
    // table shows “You” instead. The order of the documents is kept.
    for (const WriterSummary &summary : docs)
        if (summary.title.toLower().contains(needle) || summary.owner.name.toLower().contains(needle))
            shown.append(summary);
    return shown;
}

QString WriterListView::lastEdited(const WriterSummary &summary)
{
    // The skeleton names the parts wanted, and the locale decides their order and the clock. The
    // time is converted to the user's zone first.
    QString text = Format::skeleton(summary.updatedAt.toLocalTime(), "yMMMdjmm");
    // The editor's name is optional; without it the text ends after the time.
    if (summary.updatedBy)
        text += QStringLiteral(" by ") + *summary.updatedBy;
    return text;
}

void WriterListView::paintDoneSymbol()
{
    // In the green of the text beside it, in either scheme; the empty state's symbol in the
    // secondary colour.
    const QColor green = Theme::color(Theme::SystemColor::green, palette());
    // The colour is fixed in the pixmap, so a palette change does not reach it and changeEvent()
    // has to call this again.
    m_doneSymbol->setPixmap(Icons::icon(QStringLiteral("checkmark.circle"), green).pixmap(14, 14));
    if (auto *symbol = m_empty->findChild<QLabel *>(QStringLiteral("emptySymbol"))) {
        // Sized from the heading font, 6 pixels larger: a font of 17 pixels gives a symbol of 23.
        // QFontInfo reports pixels even when the font was set in points.
        const int size = QFontInfo(Theme::font(Theme::TextStyle::title2)).pixelSize() + 6;
        symbol->setPixmap(Icons::icon(QStringLiteral("doc.text"), Theme::secondaryText(palette())).pixmap(size, size));
    }
}

void WriterListView::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    // A palette event can arrive while the constructor is still building. m_search is made after
    // m_title and m_empty, so once it is set those two can be used as well.
    if (Shade::isPaletteChange(event) && m_search) {
        for (QLineEdit *field : { m_title, m_search })
            writerListFitField(field, palette());
        paintDoneSymbol();
        // Colours set through Shade are worked out again for the new palette, on the rows as well
        // as on the fixed labels.
        Shade::refresh(this);
    }
}
