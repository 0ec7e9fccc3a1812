/*
 * Shows the folders and files that a DocumentsStore holds and turns clicks, menus, searches and
 * drops into calls on that store or into sheets. The screen follows the store: opening a folder,
 * for example, just sets it there, and the store's signals lead back to the methods that redraw
 * the path, the list, the search field and the problem line. Opening and downloading are
 * coroutines that register a transfer, await the store and check that the widget still exists
 * before they touch it again. Running transfers share one status row that appears after a short
 * delay. The first load waits until the widget is shown.
 */
#include "documents/DocumentsContent.h"

#include <QBoxLayout>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>

#include "documents/DocumentsStore.h"
#include "documents/ManageDocument.h"
#include "documents/NewFolderSheet.h"
#include "documents/UploadSheet.h"
#include "service/APIError.h"
#include "service/Blanks.h"
#include "service/DocumentsRequests.h"
#include "viewkit/ActionOutcome.h"
#include "viewkit/Buttons.h"
#include "viewkit/ConfirmingButton.h"
#include "viewkit/ErrorText.h"
#include "viewkit/FailureText.h"
#include "viewkit/FilePreview.h"
#include "viewkit/Icons.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/SuiteFiles.h"
#include "viewkit/Theme.h"

namespace {

// The MIME types of the extensions offered for upload; extensions the database does not know
// are left out.
QStringList offeredTypes()
{
    const QMimeDatabase database;
    QStringList types;
    for (const QString &extension : DocumentsRequests::accept()) {
        // The lookup wants a file name, so each extension gets an invented one; no such file has
        // to exist.
        const QMimeType type = database.mimeTypeForFile(QStringLiteral("file.") + extension, QMimeDatabase::MatchExtension);
        // Several extensions can share a type, as jpg and jpeg share image/jpeg, so a type already
        // in the list is not added again.
        if (type.isValid() && !type.isDefault() && !types.contains(type.name()))
            types.append(type.name());
    }
    return types;
}

void setWeight(QWidget *widget, bool semibold)
{
    QFont font = widget->font();
    font.setWeight(semibold ? QFont::DemiBold : QFont::Normal);
    widget->setFont(font);
}

// Paints the accent wash over the browser while files are dragged over it.
class DropShade : public QWidget {
public:
    explicit DropShade(QWidget *parent) : QWidget(parent)
    {
        // The shade covers the whole browser, so it has to let mouse events through to the widgets
        // below it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor accent = palette().color(QPalette::Active, QPalette::Highlight);
        accent.setAlphaF(0.08);
        painter.fillRect(rect(), accent);
    }
};

// The bar's main action: filled with the accent colour, its symbol and title in the accent's text colour.
class AccentButton : public QPushButton {
public:
    AccentButton(const QString &title, QWidget *parent) : QPushButton(title, parent)
    {
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the button when the pointer enters or leaves, which paintEvent() needs
        // because it picks the fill by underMouse().
        setAttribute(Qt::WA_Hover);
    }

    // The width is 16 for the symbol, 6 for the gap, the title, and 24 for margins of 12 on both
    // sides. These numbers must match those in paintEvent(): a title 50 wide gives 96.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // As tall as the bar's other buttons.
        return {metrics.horizontalAdvance(text()) + 16 + 6 + 24, QPushButton::sizeHint().height()};
    }

protected:
    // Draws the whole button without the style's help. Disabled wins over pressed, and pressed
    // over hovered.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::Active, QPalette::Highlight);
        if (!isEnabled())
            fill.setAlphaF(0.4);
        else if (isDown())
            fill = fill.darker(118);
        else if (underMouse())
            fill = fill.lighter(108);
        // Half a pixel inwards on every side keeps the antialiased edge within the widget.
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(frame, 6, 6);
        if (hasFocus()) {
            QColor ring = fill;
            ring.setAlphaF(0.5);
            painter.setPen(QPen(ring, 3));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 5, 5);
        }
        const QColor ink = palette().color(QPalette::Active, QPalette::HighlightedText);
        const QFontMetrics metrics(font());
        // Symbol and title are centred as one block. In a button 96 wide with a title of 50 the
        // block is 72, so the symbol starts at 12 and the title at 34, which is 12 + 16 + 6.
        const int width = 16 + 6 + metrics.horizontalAdvance(text());
        const int left = (this->width() - width) / 2;
        Icons::icon(property("symbol").toString(), ink).paint(&painter, QRect(left, (height() - 16) / 2, 16, 16));
        painter.setPen(ink);
        painter.drawText(QRect(left + 22, 0, width - 22, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

} // namespace

DocumentsPath::DocumentsPath(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("path"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(6);
    setPath(std::nullopt, std::nullopt);
}

// Rebuilds the row from nothing on each call. With the path Clients, Reports and the folder set to
// the id of Reports it reads "All files / Clients / Reports", and Reports alone is semibold.
// Without contents just "All files" remains.
void DocumentsPath::setPath(const std::optional<FolderContents> &contents, const std::optional<QString> &folder)
{
    // takeAt() hands over the layout item, and deleting that item doesn't delete its widget, so
    // both have to go.
    while (QLayoutItem *item = m_row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto add = [this](const QString &name, const std::optional<QString> &id, bool open) {
        auto *button = new LinkButton(name, this);
        setWeight(button, open);
        button->setProperty("semibold", open);
        // The id is captured by copy because the click comes long after this call has returned. No
        // id stands for the top level.
        connect(button, &QPushButton::clicked, this, [this, id] { Q_EMIT opened(id); });
        m_row->addWidget(button);
    };
    add(QStringLiteral("All files"), std::nullopt, !folder);
    if (!contents)
        return;
    const QColor secondary = Theme::secondaryText(palette());
    for (const DocFolder &entry : contents->path) {
        auto *slash = new QLabel(QStringLiteral("/"), this);
        QPalette colors = slash->palette();
        colors.setColor(QPalette::WindowText, secondary);
        slash->setPalette(colors);
        m_row->addWidget(slash);
        add(entry.name, entry.id, folder == entry.id);
    }
}

// Returns the buttons' and slashes' texts from left to right, for example "All files", "/",
// "Clients".
QStringList DocumentsPath::texts() const
{
    QStringList texts;
    for (int i = 0; i < m_row->count(); ++i) {
        QWidget *widget = m_row->itemAt(i)->widget();
        if (auto *button = qobject_cast<QPushButton *>(widget))
            texts.append(button->text());
        else if (auto *label = qobject_cast<QLabel *>(widget))
            texts.append(label->text());
    }
    return texts;
}

QWidget *DocumentsContent::buildProblemRow()
{
    m_problemRow = new QWidget(this);
    auto *problemRow = new QHBoxLayout(m_problemRow);
    problemRow->setContentsMargins(12, 12, 12, 12);
    m_problem = new ErrorText(QString(), m_problemRow);
    m_problem->setObjectName(QStringLiteral("problem"));
    problemRow->addWidget(m_problem);
    return m_problemRow;
}

// The row starts hidden; showTransfers() decides when it is seen and what it says.
QWidget *DocumentsContent::buildTransferRow()
{
    m_transferRow = new QWidget(this);
    auto *transferRow = new QHBoxLayout(m_transferRow);
    transferRow->setContentsMargins(12, 8, 12, 8);
    transferRow->setSpacing(8);
    transferRow->addWidget(new ProgressSpinner(ProgressSpinner::Size::small, m_transferRow));
    m_transferText = new QLabel(m_transferRow);
    m_transferText->setObjectName(QStringLiteral("transfer"));
    m_transferText->setFont(Theme::font(Theme::TextStyle::callout));
    transferRow->addWidget(m_transferText, 1);
    m_transferRow->hide();
    return m_transferRow;
}

// The store must not be null. The stacked body has to exist before buildEmpty(), which uses it as
// parent, and the show and paint calls at the end need the widgets built above them.
DocumentsContent::DocumentsContent(DocumentsStore *store, QWidget *parent) : QWidget(parent), m_store(store)
{
    // From here on the widget owns the store, which is deleted along with its other children.
    m_store->setParent(this);
    setObjectName(QStringLiteral("documents"));
    setAcceptDrops(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildBar());
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setObjectName(QStringLiteral("divider"));
    column->addWidget(divider);

    column->addWidget(buildProblemRow());

    column->addWidget(buildTransferRow());
    m_transferDelay.setSingleShot(true);
    m_transferDelay.setInterval(250);
    connect(&m_transferDelay, &QTimer::timeout, this, &DocumentsContent::showTransfers);

    // The order in which the pages are added fixes their numbers: 0 loading, 1 list, 2 empty.
    // body(), showContents() and showQuery() rely on these numbers, so a new page belongs at the
    // end or they must change too.
    m_body = new QStackedWidget(this);
    // The loading and empty states lie on the list's ground.
    m_body->setBackgroundRole(QPalette::Base);
    m_body->setAutoFillBackground(true);
    auto *loading = new QWidget(m_body);
    auto *loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addWidget(new ProgressSpinner(ProgressSpinner::Size::regular, loading), 0, Qt::AlignCenter);
    m_body->addWidget(loading);

    m_model = new DocumentsListModel(this);
    m_delegate = new DocumentsDelegate(this);
    m_list = new QListView(m_body);
    m_list->setObjectName(QStringLiteral("rows"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_list->setFrameShape(QFrame::NoFrame);
    // Without mouse tracking Qt reports moves only while a button is held down, which is not
    // enough for hovering.
    m_list->setMouseTracking(true);
    m_list->setUniformItemSizes(false);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->viewport()->installEventFilter(this);
    connect(m_list, &QWidget::customContextMenuRequested, this, &DocumentsContent::rowMenu);
    connect(m_list, &QAbstractItemView::activated, this, &DocumentsContent::activated);
    connect(m_delegate, &DocumentsDelegate::pressed, this, &DocumentsContent::pressed);
    // The cursor and the painted hover both depend on the delegate's part, so each change sets the
    // one and repaints the viewport for the other.
    connect(m_delegate, &DocumentsDelegate::hoverChanged, this, [this] {
        const bool link = m_delegate->hoveredPart() != DocumentsDelegate::Part::none;
        m_list->viewport()->setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
        m_list->viewport()->update();
    });
    m_body->addWidget(m_list);
    m_body->addWidget(buildEmpty());
    column->addWidget(m_body, 1);

    // The shade is in no layout, because it lies over the others; resizeEvent() gives it its size.
    m_dropShade = new DropShade(this);

    connect(m_store, &DocumentsStore::contentsChanged, this, &DocumentsContent::showContents);
    connect(m_store, &DocumentsStore::folderChanged, this, &DocumentsContent::showContents);
    connect(m_store, &DocumentsStore::problemChanged, this, &DocumentsContent::showProblem);
    connect(m_store, &DocumentsStore::queryChanged, this, &DocumentsContent::showQuery);
    // Coming back to the application reloads the list, as it may have changed meanwhile. Before
    // the first show there is nothing to refresh, and showEvent() does that load.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && m_shown)
            m_store->reload();
    });
    // The store may already hold contents or a problem from before the signals were connected, so
    // both are shown once by hand.
    showContents();
    showProblem();
    paintSymbols();
}

DocumentsContent::~DocumentsContent() = default;

QWidget *DocumentsContent::buildBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("bar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(6);
    m_path = new DocumentsPath(bar);
    connect(m_path, &DocumentsPath::opened, this, &DocumentsContent::openFolder);
    row->addWidget(m_path);
    row->addStretch(1);

    m_search = new QLineEdit(bar);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(QStringLiteral("Search files"));
    m_search->setClearButtonEnabled(true);
    m_search->setFixedWidth(220);
    // Together with the comparison in showQuery() this stops an endless exchange: a text that came
    // from the store is not sent back to it.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text != m_store->query())
            m_store->setQuery(text);
    });
    row->addWidget(m_search);

    auto *newFolder = new QPushButton(QStringLiteral("New folder"), bar);
    newFolder->setObjectName(QStringLiteral("newFolder"));
    // This holds just the symbol's name. paintSymbols() finds the button by its object name and
    // sets the icon, so the two names must stay in step.
    newFolder->setProperty("symbol", QStringLiteral("folder.badge.plus"));
    connect(newFolder, &QPushButton::clicked, this, &DocumentsContent::newFolder);
    row->addWidget(newFolder);

    auto *upload = new AccentButton(QStringLiteral("Upload"), bar);
    upload->setObjectName(QStringLiteral("upload"));
    // AccentButton reads this property each time it paints, so the button needs no icon from
    // paintSymbols().
    upload->setProperty("symbol", QStringLiteral("square.and.arrow.up"));
    upload->setProperty("prominent", true);
    connect(upload, &QPushButton::clicked, this, &DocumentsContent::pickUpload);
    row->addWidget(upload);
    return bar;
}

// Builds the page without words or symbol; showEmpty() fills them in, as they depend on whether
// there is a search.
QWidget *DocumentsContent::buildEmpty()
{
    auto *empty = new QWidget(m_body);
    empty->setObjectName(QStringLiteral("empty"));
    auto *column = new QVBoxLayout(empty);
    column->setSpacing(6);
    column->addStretch(1);
    m_emptySymbol = new QLabel(empty);
    m_emptySymbol->setObjectName(QStringLiteral("emptySymbol"));
    m_emptySymbol->setAlignment(Qt::AlignCenter);
    m_emptyHeadline = new QLabel(empty);
    m_emptyHeadline->setObjectName(QStringLiteral("emptyHeadline"));
    m_emptyHeadline->setFont(Theme::font(Theme::TextStyle::headline, QFont::DemiBold));
    m_emptyHeadline->setAlignment(Qt::AlignCenter);
    m_emptyText = new QLabel(empty);
    m_emptyText->setObjectName(QStringLiteral("emptyText"));
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    column->addWidget(m_emptySymbol);
    column->addWidget(m_emptyHeadline);
    column->addWidget(m_emptyText);
    column->addStretch(1);
    return empty;
}

// Folders come before files, and within both groups the order of the contents is kept.
QList<DocumentsContent::Row> DocumentsContent::table(const FolderContents &contents)
{
    QList<Row> rows;
    rows.reserve(contents.folders.size() + contents.documents.size());
    for (const DocFolder &folder : contents.folders)
        rows.append(folder);
    for (const DocFile &doc : contents.documents)
        rows.append(doc);
    return rows;
}

// The type comes from the last entry in the versions, and a file without versions gets the plain
// document symbol. The office types are recognised by part of their name: the type of an xlsx file
// ends in "spreadsheetml.sheet", so it contains "sheet".
QString DocumentsContent::icon(const DocFile &doc)
{
    const QString type = doc.versions.isEmpty() ? QString() : doc.versions.last().contentType;
    if (type.startsWith(QStringLiteral("image/")))
        return QStringLiteral("photo");
    if (type == QStringLiteral("application/pdf"))
        return QStringLiteral("doc.richtext");
    if (type.contains(QStringLiteral("sheet")) || type.contains(QStringLiteral("csv")))
        return QStringLiteral("tablecells");
    if (type.contains(QStringLiteral("presentation")))
        return QStringLiteral("play.rectangle");
    return QStringLiteral("doc.text");
}

// The version shown is the number of versions, and a single one is not worth a note. A private
// file with 3 versions that is shared with 2 gives "Version 3" and "Private, shared with 2".
QStringList DocumentsContent::notes(const DocFile &doc)
{
    QStringList notes;
    if (doc.versions.size() >= 2)
        notes.append(QStringLiteral("Version %1").arg(doc.versions.size()));
    if (doc.visibility == QStringLiteral("private"))
        notes.append(doc.sharedWith.isEmpty() ? QStringLiteral("Private")
                                              : QStringLiteral("Private, shared with %1").arg(doc.sharedWith.size()));
    return notes;
}

QString DocumentsContent::body() const
{
    switch (m_body->currentIndex()) {
    case 0:
        return QStringLiteral("loading");
    case 1:
        return QStringLiteral("list");
    default:
        return QStringLiteral("empty");
    }
}

QString DocumentsContent::transfer() const
{
    // Asks whether the row would be seen if this widget were, so the answer doesn't depend on the
    // window being on screen.
    return m_transferRow->isVisibleTo(this) ? m_transferText->text() : QString();
}

// Missing contents mean that they are still loading, while contents without rows lead to the empty
// page. The path is set in either case, so it follows a change of folder at once.
void DocumentsContent::showContents()
{
    const std::optional<FolderContents> &contents = m_store->contents();
    m_path->setPath(contents, m_store->folder());
    if (!contents) {
        m_model->setRows({});
        m_body->setCurrentIndex(0);
        return;
    }
    // The hovered part belongs to the rows about to be replaced, so it is forgotten before they
    // go.
    m_delegate->clearHover();
    m_model->setRows(table(*contents));
    if (m_model->rowCount() > 0) {
        m_body->setCurrentIndex(1);
    } else {
        // The page gets its words before it is turned to, so an earlier search's text isn't seen
        // on it.
        showEmpty();
        m_body->setCurrentIndex(2);
    }
}

// Two cases share the page: a search without matches, whose headline quotes the trimmed query, and
// a folder with nothing in it.
void DocumentsContent::showEmpty()
{
    const QString query = m_store->query();
    const bool searching = !query.isEmpty();
    m_emptySymbol->setProperty("symbol", searching ? QStringLiteral("magnifyingglass") : QStringLiteral("folder"));
    m_emptyHeadline->setText(searching ? QStringLiteral("No files match “") + Blanks::trimmed(query) + QStringLiteral("”")
                                       : QStringLiteral("This folder is empty"));
    m_emptyText->setText(searching ? QStringLiteral("Try another name.")
                                   : QStringLiteral("Upload a file or make a folder to get started. You can also drop "
                                                    "files here."));
    // Changing the property draws nothing by itself; this call turns the new symbol name into a
    // pixmap.
    paintSymbols();
}

void DocumentsContent::showProblem()
{
    const std::optional<QString> &problem = m_store->problem();
    m_problem->setText(problem.value_or(QString()));
    m_problemRow->setVisible(problem.has_value());
}

void DocumentsContent::showQuery()
{
    // Setting the text moves the cursor to the end, so it must not happen while the user types and
    // the field already holds the query.
    if (m_search->text() != m_store->query())
        m_search->setText(m_store->query());
    // The empty page quotes the query, so it has to be rewritten when the query changes while that
    // page is open.
    if (m_body->currentIndex() == 2)
        showEmpty();
}

// Applies the colours that don't follow the palette by themselves, because they are fixed in
// pixmaps or in a widget's own palette. It runs at construction, whenever the empty page is
// filled, and after a palette change.
void DocumentsContent::paintSymbols()
{
    const QPalette colors = palette();
    if (auto *newFolder = findChild<QPushButton *>(QStringLiteral("newFolder")))
        newFolder->setIcon(Icons::icon(newFolder->property("symbol").toString()));
    const QString symbol = m_emptySymbol->property("symbol").toString();
    // The name stays empty until showEmpty() has run for the first time, so there may be nothing
    // to draw yet.
    if (!symbol.isEmpty()) {
        const int size = QFontMetrics(Theme::font(Theme::TextStyle::largeTitle)).height() + 8;
        m_emptySymbol->setPixmap(Icons::icon(symbol, Theme::tertiaryText(colors)).pixmap(QSize(size, size), devicePixelRatioF()));
    }
    QPalette secondary = m_emptyText->palette();
    secondary.setColor(QPalette::WindowText, Theme::secondaryText(colors));
    m_emptyText->setPalette(secondary);
    QPalette divider = colors;
    // A plain frame draws its line in the WindowText colour, so that is the role to change for the
    // divider.
    divider.setColor(QPalette::WindowText, Theme::separator(colors));
    if (auto *line = findChild<QFrame *>(QStringLiteral("divider")))
        line->setPalette(divider);
    // The slashes between the folders got their colour when they were made, so the path is built
    // anew to recolour them.
    m_path->setPath(m_store->contents(), m_store->folder());
}

void DocumentsContent::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget can be shown many times, for example after being hidden, but just the first time
    // loads from here.
    if (m_shown)
        return;
    m_shown = true;
    m_store->reload();
}

void DocumentsContent::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_dropShade->setGeometry(rect());
}

bool DocumentsContent::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the rows is reported to the viewport and not to this widget, hence the filter. It
    // only listens; the event goes on its usual way.
    if (watched == m_list->viewport() && event->type() == QEvent::Leave)
        m_delegate->clearHover();
    return QWidget::eventFilter(watched, event);
}

void DocumentsContent::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        paintSymbols();
}

// No folder stands for the top level. Nothing is drawn here, as the store's folderChanged signal
// does that.
void DocumentsContent::openFolder(const std::optional<QString> &folder)
{
    m_store->setFolder(folder);
}

// Handles activation of a whole row, by keyboard for instance, while pressed() handles clicks on
// its parts. An index without a row does nothing.
void DocumentsContent::activated(const QModelIndex &index)
{
    const Row *row = m_model->row(index);
    if (!row)
        return;
    if (const auto *doc = std::get_if<DocFile>(row))
        open(*doc);
    else
        openFolder(std::get<DocFolder>(*row).id);
}

// A folder answers to its name and to removal, a file to its name, download and manage. Other
// parts are ignored.
void DocumentsContent::pressed(const Row &row, DocumentsDelegate::Part part)
{
    using Part = DocumentsDelegate::Part;
    if (const auto *folder = std::get_if<DocFolder>(&row)) {
        if (part == Part::name)
            openFolder(folder->id);
        else if (part == Part::remove && folder->canManage)
            deleteFolder(*folder);
        return;
    }
    const DocFile &doc = std::get<DocFile>(row);
    if (part == Part::name)
        open(doc);
    else if (part == Part::download)
        download(doc);
    else if (part == Part::manage)
        manage(doc);
}

// Folders and the empty space below the rows get no menu.
void DocumentsContent::rowMenu(const QPoint &at)
{
    const Row *row = m_model->row(m_list->indexAt(at));
    const auto *found = row ? std::get_if<DocFile>(row) : nullptr;
    if (!found)
        return;
    // A copy, because popup() returns at once and the rows may have been replaced by the time an
    // entry is chosen.
    const DocFile doc = *found;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Open"), this, [this, doc] { open(doc); });
    menu->addAction(QStringLiteral("Download…"), this, [this, doc] { download(doc); });
    menu->addAction(doc.canManage ? QStringLiteral("Manage…") : QStringLiteral("Versions…"), this,
                    [this, doc] { manage(doc); });
    menu->popup(m_list->viewport()->mapToGlobal(at));
}

void DocumentsContent::fail(const ActionOutcome &outcome)
{
    // An outcome without a failure changes nothing, so a problem already on screen is not cleared
    // by a later success.
    if (outcome.failure)
        m_store->setProblem(*outcome.failure);
}

void DocumentsContent::open(const DocFile &doc)
{
    // Letting go of the task does not cancel it: the coroutine keeps its own copy of the file and
    // runs to its end.
    QCoro::Task<> running = runOpen(doc);
    Q_UNUSED(running);
}

QCoro::Task<> DocumentsContent::runOpen(DocFile doc)
{
    // The widget may be closed while the copy is fetched, so after the wait no member may be
    // touched before this pointer has been checked.
    QPointer<DocumentsContent> self(this);
    const QString text = QStringLiteral("Opening “%1”…").arg(doc.name);
    const int transfer = startTransfer(text);
    const ActionResult<QUrl> copy = co_await resultOf(QPointer<DocumentsStore>(m_store), &DocumentsStore::temporaryCopy,
                                                      doc.id, doc.name, transferProgress(transfer, text));
    if (!self)
        co_return;
    // The transfer ends before the result is looked at, so a failed one leaves the status row as
    // well.
    endTransfer(transfer);
    if (!copy.value) {
        fail(copy);
        co_return;
    }
    // The later of two opens decides what is previewed.
    if (m_preview)
        m_preview->close();
    m_preview = new FilePreview(*copy.value, doc.name, this);
    m_preview->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_preview, &QDialog::finished, this, &DocumentsContent::previewChanged);
    m_preview->open();
    Q_EMIT previewChanged();
}

void DocumentsContent::download(const DocFile &doc)
{
    QCoro::Task<> running = runDownload(doc);
    Q_UNUSED(running);
}

QCoro::Task<> DocumentsContent::runDownload(DocFile doc)
{
    QPointer<DocumentsContent> self(this);
    const std::optional<QString> target = SuiteFiles::saveLocation(doc.name, this);
    // Choosing a place can take any length of time, and the widget may be gone afterwards. Without
    // a target no transfer is started.
    if (!target || !self)
        co_return;
    const QString text = QStringLiteral("Downloading “%1”…").arg(doc.name);
    const int transfer = startTransfer(text);
    const ActionOutcome outcome = co_await outcomeOf(QPointer<DocumentsStore>(m_store), &DocumentsStore::saveCopy, doc.id,
                                                     std::optional<qint64>(), *target, transferProgress(transfer, text));
    if (!self)
        co_return;
    endTransfer(transfer);
    fail(outcome);
}

void DocumentsContent::manage(const DocFile &doc)
{
    // One such sheet is open at a time; asking for another file closes the first.
    if (m_manage)
        m_manage->close();
    m_manage = new ManageDocument(m_store, doc, this);
    m_manage->setAttribute(Qt::WA_DeleteOnClose);
    m_manage->open();
}

// Borrows the question and the running of the action from a ConfirmingButton that is never seen:
// it is made, hidden and clicked in code.
void DocumentsContent::deleteFolder(const DocFolder &folder)
{
    if (!folder.canManage)
        return;
    auto *ask = new ConfirmingButton(QStringLiteral("Delete"), QStringLiteral("Delete the folder ") + folder.name + QStringLiteral("?"),
                                     QStringLiteral("Only empty folders can be deleted."), QStringLiteral("Delete folder"),
                                     [this, folder]() { return runDeleteFolder(folder); }, this);
    ask->setObjectName(QStringLiteral("deleteFolder"));
    ask->hide();
    ask->click();
    // The button holds the action, so it has to outlive the question and goes away after the box
    // is destroyed. If the click opened no box, it is deleted right away.
    if (QMessageBox *box = ask->confirmation())
        connect(box, &QObject::destroyed, ask, &QObject::deleteLater);
    else
        ask->deleteLater();
}

// Success needs no step here; a refusal, for instance because the folder is not empty, reaches the
// problem line through fail().
QCoro::Task<> DocumentsContent::runDeleteFolder(DocFolder folder)
{
    QPointer<DocumentsContent> self(this);
    const ActionOutcome outcome = co_await outcomeOf(QPointer<DocumentsStore>(m_store), &DocumentsStore::deleteFolder, folder.id);
    if (self)
        fail(outcome);
}

void DocumentsContent::newFolder()
{
    // An open sheet is brought to the front and not replaced, unlike the manage and upload sheets,
    // which are tied to one file.
    if (m_newFolder) {
        m_newFolder->raise();
        return;
    }
    m_newFolder = new NewFolderSheet(m_store, this);
    m_newFolder->setAttribute(Qt::WA_DeleteOnClose);
    m_newFolder->open();
}

void DocumentsContent::pickUpload()
{
    const std::optional<QUrl> file = SuiteFiles::pick(offeredTypes(), this);
    if (file)
        upload(*file);
}

void DocumentsContent::upload(const QUrl &file)
{
    // Another file replaces the sheet: its content belongs to one file.
    if (m_upload)
        m_upload->close();
    m_upload = new UploadSheet(m_store, file, this);
    m_upload->setAttribute(Qt::WA_DeleteOnClose);
    m_upload->open();
}

void DocumentsContent::setDropping(bool dropping)
{
    m_dropping = dropping;
    m_dropShade->setVisible(dropping);
    // Brings the shade above siblings that were created after it.
    if (dropping)
        m_dropShade->raise();
}

namespace {

// One local file or folder among the URLs is enough. Whether it is a regular file is checked in
// dropEvent(), so dragging a folder is accepted but offers nothing to upload.
bool carriesFiles(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return false;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            return true;
    return false;
}

} // namespace

void DocumentsContent::dragEnterEvent(QDragEnterEvent *event)
{
    if (!carriesFiles(event->mimeData()))
        return;
    // Qt sends the later move and drop events just to a widget that has accepted the enter event.
    event->acceptProposedAction();
    setDropping(true);
}

void DocumentsContent::dragMoveEvent(QDragMoveEvent *event)
{
    if (carriesFiles(event->mimeData()))
        event->acceptProposedAction();
}

void DocumentsContent::dragLeaveEvent(QDragLeaveEvent *event)
{
    QWidget::dragLeaveEvent(event);
    setDropping(false);
}

void DocumentsContent::dropEvent(QDropEvent *event)
{
    // A drop is not followed by a leave event, so the shade has to be taken away here too.
    setDropping(false);
    event->acceptProposedAction();
    // Of several files, the last is offered.
    std::optional<QUrl> last;
    // Folders and remote addresses are passed over: dropping a.pdf, a folder and b.pdf, in that
    // order, offers b.pdf.
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            last = url;
    if (last)
        upload(*last);
}

// Returns the id that endTransfer() and transferProgress() need to find the entry again. Ids count
// upwards and are not reused, so two transfers with the same text stay apart.
int DocumentsContent::startTransfer(const QString &text)
{
    const int id = ++m_nextTransfer;
    m_transfers.append({id, text});
    // Quick ones never show; a large file's shows until it ends.
    if (m_transferRow->isVisibleTo(this))
        showTransfers();
    else if (!m_transferDelay.isActive())
        m_transferDelay.start();
    return id;
}

void DocumentsContent::endTransfer(int id)
{
    // Removing by id leaves the other transfers in place, whatever order they finish in.
    m_transfers.removeIf([id](const std::pair<int, QString> &entry) { return entry.first == id; });
    if (m_transfers.isEmpty())
        m_transferDelay.stop();
    showTransfers();
    Q_EMIT transferEnded();
}

// The returned function may be called after the widget has gone, hence the QPointer, or after the
// transfer has ended, when no entry matches its id and nothing changes.
SuiteFiles::Progress DocumentsContent::transferProgress(int id, const QString &text)
{
    return [self = QPointer<DocumentsContent>(this), id, text](qint64 received, qint64 total) {
        // An unknown total leaves the text without a percentage and keeps the division below from
        // dividing by zero.
        if (!self || total <= 0)
            return;
        for (std::pair<int, QString> &entry : self->m_transfers)
            if (entry.first == id)
                entry.second = text + QStringLiteral(" %1 %").arg(received * 100 / total);
        // Progress refreshes a row that is already visible but doesn't bring it up before the
        // delay has passed.
        if (self->m_transferRow->isVisibleTo(self))
            self->showTransfers();
    };
}

void DocumentsContent::showTransfers()
{
    if (m_transfers.isEmpty()) {
        m_transferRow->hide();
        return;
    }
    // The transfer started last is the one shown; when it ends, the one before it takes its place.
    m_transferText->setText(m_transfers.last().second);
    m_transferRow->show();
}
