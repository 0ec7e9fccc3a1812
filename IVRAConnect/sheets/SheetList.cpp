/*
 * Shows the workbook list screen: a heading, a form for a new workbook and a box with the existing
 * ones. The constructor builds the widgets once, connects them to the store and starts loading.
 * From then on data goes one way: user actions call the store, the store signals a change, and
 * showCreate() or showBooks() reads the store again and sets texts and visibility. Only the table
 * of workbooks is rebuilt each time. Opening a workbook is left to whoever listens to the open
 * signal, which a newly created workbook also triggers.
 */
#include "sheets/SheetList.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "service/Blanks.h"
#include "viewkit/GroupBox.h"
#include "sheets/SheetListStore.h"
#include "viewkit/Buttons.h"
#include "viewkit/CapsuleLabel.h"
#include "viewkit/ConfirmingButton.h"
#include "viewkit/ErrorText.h"
#include "viewkit/Format.h"
#include "viewkit/Icons.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

// Plain text is forced because labels also show workbook and owner names; with Qt's automatic
// detection, a name containing markup would be rendered as rich text.
QLabel *textLabel(const QString &text, QWidget *parent, Theme::TextStyle style = Theme::TextStyle::body,
                  QFont::Weight weight = QFont::Normal)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(style, weight));
    return label;
}

QLabel *secondary(QLabel *label)
{
    Shade::set(label, Shade::secondary);
    return label;
}

QLabel *symbolLabel(const QString &symbol, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // The pixmap does not tell which symbol it came from, so the name is kept on the label.
    label->setProperty("symbol", symbol);
    label->setPixmap(Icons::icon(symbol).pixmap(size, size));
    return label;
}

} // namespace

SheetList::SheetList(APIClient &api, QWidget *parent) : QScrollArea(parent), m_store(new SheetListStore(api, this))
{
    setObjectName(QStringLiteral("sheetList"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *page = new QWidget(this);
    auto *outer = new QHBoxLayout(page);
    outer->setContentsMargins(24, 24, 24, 24);
    auto *column = new QWidget(page);
    column->setMaximumWidth(1100);
    auto *parts = new QVBoxLayout(column);
    parts->setContentsMargins(0, 0, 0, 0);
    parts->setSpacing(18);
    parts->addWidget(header());
    parts->addWidget(newWorkbook());
    parts->addWidget(workbooks());
    parts->addStretch(1);
    outer->addWidget(column, 1);
    outer->addStretch(0);
    setWidget(page);

    connect(m_store, &SheetListStore::created, this, &SheetList::open);
    connect(m_store, &SheetListStore::creatingChanged, this, &SheetList::showCreate);
    connect(m_store, &SheetListStore::createErrorChanged, this, &SheetList::showCreate);
    // The list, the problem and the deletion message share one slot, since they appear in the same
    // box and showBooks() sets them all together.
    for (auto changed : {&SheetListStore::booksChanged, &SheetListStore::problemChanged, &SheetListStore::doneChanged})
        connect(m_store, changed, this, &SheetList::showBooks);
    connect(m_search, &QLineEdit::textChanged, this, &SheetList::showBooks);
    // The first state is set by hand, before any signal has come. Both calls write to widgets that
    // the builders above have made, so they cannot move ahead of them.
    showCreate();
    showBooks();
    // Loading starts last, once the signals are connected. A QCoro task begins running at the call
    // and goes on after its handle is dropped, so the constructor does not wait; the result
    // arrives through the store's signals.
    QCoro::Task<> loading = m_store->load();
    Q_UNUSED(loading);
}

QWidget *SheetList::header()
{
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(textLabel(QStringLiteral("Sheet"), box, Theme::TextStyle::largeTitle, QFont::Bold));
    QLabel *about = secondary(textLabel(
        QStringLiteral("Spreadsheets with formulas, formatting and several sheets per workbook. Share them with "
                       "colleagues and go back to earlier versions."),
        box));
    about->setWordWrap(true);
    column->addWidget(about);
    return box;
}

QWidget *SheetList::newWorkbook()
{
    auto *box = new GroupBox(QStringLiteral("New workbook"), 8, 4, this);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *field = new QVBoxLayout;
    field->setSpacing(2);
    field->addWidget(secondary(textLabel(QStringLiteral("Name"), box, Theme::TextStyle::caption)));
    m_name = new QLineEdit(box);
    m_name->setObjectName(QStringLiteral("workbookName"));
    m_name->setPlaceholderText(QStringLiteral("For example: 2027 budget"));
    m_name->setMaximumWidth(380);
    m_name->setMinimumWidth(240);
    field->addWidget(m_name);
    row->addLayout(field, 1);
    m_create = new QPushButton(QStringLiteral("Create workbook"), box);
    m_create->setObjectName(QStringLiteral("createWorkbook"));
    row->addWidget(m_create, 0, Qt::AlignBottom);
    row->addStretch(1);
    box->content()->addLayout(row);
    m_createError = new ErrorText(QString(), box);
    box->content()->addWidget(m_createError);
    connect(m_name, &QLineEdit::returnPressed, this, &SheetList::create);
    connect(m_create, &QPushButton::clicked, this, &SheetList::create);
    // Each edit of the name re-evaluates whether the button is enabled.
    connect(m_name, &QLineEdit::textChanged, this, &SheetList::showCreate);
    return box;
}

// Creates the widgets for every state of the list at once: problem, deletion message, search,
// table, no match, empty and loading. Which of them are seen is decided in showBooks(), so the
// order here fixes only their places from top to bottom.
QWidget *SheetList::workbooks()
{
    auto *box = new GroupBox(QStringLiteral("Workbooks"), 10, 4, this);
    QVBoxLayout *column = box->content();
    column->addWidget(secondary(textLabel(QStringLiteral("Workbooks you own and ones shared with you."), box)));
    m_problem = new ErrorText(QString(), box);
    m_problem->setObjectName(QStringLiteral("listProblem"));
    column->addWidget(m_problem);

    m_done = new QWidget(box);
    m_done->setObjectName(QStringLiteral("deleted"));
    auto *done = new QHBoxLayout(m_done);
    done->setContentsMargins(0, 0, 0, 0);
    done->setSpacing(6);
    done->addWidget(symbolLabel(QStringLiteral("checkmark.circle"), 16, m_done));
    m_doneText = textLabel(QString(), m_done);
    Shade::set(m_doneText, Shade::green);
    done->addWidget(m_doneText);
    done->addStretch(1);
    column->addWidget(m_done);

    m_search = new QLineEdit(box);
    m_search->setObjectName(QStringLiteral("workbookSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search by name or owner"));
    m_search->setMaximumWidth(320);
    column->addWidget(m_search);
    // An initially empty layout that holds the table's place between the search field and the
    // messages below, so that a rebuilt table lands in the same spot.
    m_books = new QVBoxLayout;
    m_books->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_books);
    m_noMatch = secondary(textLabel(QString(), box));
    m_noMatch->setObjectName(QStringLiteral("noMatch"));
    column->addWidget(m_noMatch);
    m_empty = emptyState();
    column->addWidget(m_empty);

    m_loading = new QWidget(box);
    m_loading->setObjectName(QStringLiteral("loadingWorkbooks"));
    auto *loading = new QHBoxLayout(m_loading);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->setSpacing(6);
    loading->addWidget(new ProgressSpinner(ProgressSpinner::Size::small, m_loading));
    loading->addWidget(secondary(textLabel(QStringLiteral("Loading workbooks"), m_loading)));
    loading->addStretch(1);
    column->addWidget(m_loading);
    return box;
}

QWidget *SheetList::emptyState()
{
    auto *empty = new QWidget(this);
    empty->setObjectName(QStringLiteral("emptyState"));
    auto *column = new QVBoxLayout(empty);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(6);
    QLabel *symbol = symbolLabel(QStringLiteral("tablecells"), 28, empty);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    column->addWidget(textLabel(QStringLiteral("No workbooks yet"), empty, Theme::TextStyle::headline, QFont::DemiBold),
                      0, Qt::AlignHCenter);
    QLabel *hint =
        secondary(textLabel(QStringLiteral("Create one above. Workbooks others share with you show up here too."), empty));
    hint->setAlignment(Qt::AlignHCenter);
    hint->setWordWrap(true);
    column->addWidget(hint);
    return empty;
}

// Builds a new table for the given books, which must not be empty if the headings are to stand
// over something; showBooks() checks that. Grid row 0 has the titles, row 1 the divider, and the
// books start at row 2.
QWidget *SheetList::table(const QList<WorkbookSummary> &books)
{
    auto *table = new QWidget(this);
    table->setObjectName(QStringLiteral("workbookTable"));
    auto *grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    const QStringList titles {QStringLiteral("Name"), QStringLiteral("Owner"), QStringLiteral("Your access"),
                              QStringLiteral("Sheets"), QStringLiteral("Last changed"), QString()};
    for (int col = 0; col < titles.size(); ++col)
        grid->addWidget(secondary(textLabel(titles.at(col), table, Theme::TextStyle::caption, QFont::Bold)), 0, col);
    auto *divider = new QFrame(table);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    grid->addWidget(divider, 1, 0, 1, int(titles.size()));
    int row = 2;
    for (const WorkbookSummary &book : books) {
        const bool owner = book.access == QLatin1StringView("owner");
        auto *name = new LinkButton(book.name, table);
        name->setObjectName(QStringLiteral("open-") + book.id);
        QFont semibold = name->font();
        semibold.setWeight(QFont::DemiBold);
        name->setFont(semibold);
        // The id is captured by value: book refers to an entry of the caller's list, which is gone
        // by the time of a click.
        connect(name, &QPushButton::clicked, this, [this, id = book.id] { Q_EMIT open(id); });
        grid->addWidget(name, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(textLabel(owner ? QStringLiteral("You") : book.owner.name, table), row, 1);
        // An access level without a known wording is shown as the text it came with.
        auto *access = new CapsuleLabel(SheetListStore::accessText(book.access).value_or(book.access),
                                        owner ? QPalette::Highlight : QPalette::WindowText, owner ? 0.18 : 0.08,
                                        QMargins(6, 2, 6, 2), table);
        grid->addWidget(access, row, 2, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(textLabel(QString::number(book.sheetCount), table), row, 3);
        grid->addWidget(secondary(textLabel(lastChanged(book.updatedAt), table, Theme::TextStyle::callout)), row, 4);
        if (owner) {
            // The action runs in the store, which outlives the question only while the screen is up.
            auto *remove = new ConfirmingButton(
                QStringLiteral("Delete"), QStringLiteral("Delete “") + book.name + QStringLiteral("”?"),
                QStringLiteral("The workbook, all its sheets and its version history are deleted for everyone it is "
                               "shared with. This cannot be undone."),
                QStringLiteral("Delete workbook"),
                [store = m_store, id = book.id, name = book.name] { return store->remove(id, name); }, table);
            remove->setObjectName(QStringLiteral("delete-") + book.id);
            grid->addWidget(remove, row, 5, Qt::AlignLeft | Qt::AlignVCenter);
        } else {
            grid->addWidget(new QLabel(table), row, 5);
        }
        ++row;
    }
    // The titles fill columns 0 to 5, so this stretches the unused column 6. It takes the spare
    // width and keeps the real columns together at the left.
    grid->setColumnStretch(int(titles.size()), 1);
    return table;
}

// Hands over the text as typed and returns without waiting; progress and failure come back through
// the signals tied to showCreate(), success through created.
void SheetList::create()
{
    QCoro::Task<> creating = m_store->create(m_name->text());
    Q_UNUSED(creating);
}

void SheetList::showCreate()
{
    // A name of blanks only counts as empty. The button also stays off while a creation is
    // running, so a second click cannot start another.
    m_create->setEnabled(!m_store->creating() && !Blanks::trimmed(m_name->text()).isEmpty());
    m_createError->setText(m_store->createError().value_or(QString()));
    m_createError->setVisible(m_store->createError().has_value());
}

// Tells three states of the list apart: no value means not loaded, an empty list means there are
// no workbooks, and a filled one is filtered by the search text. With three books and a search
// that matches none, listed is true and shown is empty, so the search field stays visible and the
// no-match line replaces the table.
void SheetList::showBooks()
{
    const std::optional<QList<WorkbookSummary>> &books = m_store->books();
    m_problem->setText(m_store->problem().value_or(QString()));
    m_problem->setVisible(m_store->problem().has_value());
    m_doneText->setText(m_store->done().value_or(QString()));
    m_done->setVisible(m_store->done().has_value());
    const bool listed = books && !books->isEmpty();
    const QList<WorkbookSummary> shown = listed ? SheetListStore::filtered(*books, m_search->text()) : QList<WorkbookSummary>();
    m_search->setVisible(listed);
    // Deleting the widget also takes it out of m_books. The pointer is cleared because nothing may
    // replace the table this time, and the next call would otherwise delete it twice.
    delete m_table;
    m_table = nullptr;
    if (!shown.isEmpty()) {
        m_table = table(shown);
        m_books->addWidget(m_table);
    }
    m_noMatch->setText(QStringLiteral("No workbooks match “") + Blanks::trimmed(m_search->text()) + QStringLiteral("”."));
    m_noMatch->setVisible(listed && shown.isEmpty());
    m_empty->setVisible(books && books->isEmpty());
    // Loading is shown only until there is a list or a problem, so a failed load does not leave
    // the spinner beside its error.
    m_loading->setVisible(!books && !m_store->problem());
    // Comes after the rebuild so that the new table's labels exist by then.
    Shade::refresh(this);
}

QString SheetList::lastChanged(const QString &updatedAt)
{
    // An internet date and time: the zone is part of it.
    static const QRegularExpression form(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})$)"),
        QRegularExpression::CaseInsensitiveOption);
    // The form is checked before parsing because Qt would read a text without a zone as local
    // time. 2027-03-01T09:30:00Z goes on; 2027-03-01 is shown as it came.
    if (!form.match(updatedAt).hasMatch())
        return updatedAt;
    const QDateTime date = QDateTime::fromString(updatedAt, Qt::ISODateWithMs);
    // A text can have the right form and still name no real date, such as month 13; it too is
    // shown unchanged. A valid one is converted from its own zone to the local one before
    // formatting.
    return date.isValid() ? Format::skeleton(date.toLocalTime(), "yMMMdjmm") : updatedAt;
}

void SheetList::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    // The shades are applied again when the palette changes, for instance on a switch between
    // light and dark.
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
}
