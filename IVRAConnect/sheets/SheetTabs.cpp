/*
 * Shows a workbook's sheets as a scrolling row of tabs, with buttons to add, rename and delete a
 * sheet and a row for typing a name. What is shown is derived in refresh from the store's meta,
 * active sheet and error together with m_naming, and the store's three signals and setNaming all
 * lead there. Clicks go to the store and come back as signals. A submitted name is sent by a
 * coroutine that closes the naming row only if the row was not reopened or cancelled meanwhile.
 */
#include "sheets/SheetTabs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "sheets/SheetCaption.h"
#include "sheets/SheetWorkbook.h"
#include "viewkit/ConfirmingButton.h"
#include "viewkit/ErrorText.h"
#include "viewkit/Icons.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

// The naming mode is a plain string compared with this one alone; any other value means renaming
// the active sheet.
const QString addMode = QStringLiteral("add");

// The tab list scrolls sideways under a plain wheel too, having no bar to drag.
class TabScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    // The axis with the larger movement wins, and half its angle becomes pixels: a usual wheel
    // notch of 120 moves the list by 60. Turning the wheel up scrolls towards the first tab. The
    // event is accepted even at either end, so an outer scroll area does not move along.
    void wheelEvent(QWheelEvent *event) override
    {
        const QPoint delta = event->angleDelta();
        const int step = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step / 2);
        event->accept();
    }
};

// Spaces and tabs, not line breaks, at both ends.
QString trimmedName(const QString &name)
{
    // Only these two characters count as blank, so other white space stays in the name. A name
    // made of nothing else comes out empty, which submitName refuses.
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype start = 0;
    qsizetype end = name.size();
    while (start < end && blank(name.at(start)))
        ++start;
    while (end > start && blank(name.at(end - 1)))
        --end;
    return name.mid(start, end - start);
}

QFont smallFont()
{
    return Theme::font(Theme::TextStyle::subheadline);
}

// The active tab: accent tint, semibold title, the selected state.
void showActive(QPushButton *tab, bool active)
{
    tab->setChecked(active);
    tab->setAccessibleDescription(active ? QStringLiteral("selected") : QString());
    QFont font = smallFont();
    font.setWeight(active ? QFont::DemiBold : QFont::Normal);
    tab->setFont(font);
    // Starts from the parent's palette each time, not the tab's own, so the highlight of a tab
    // that was active does not stay behind.
    QPalette colors = tab->parentWidget()->palette();
    if (active) {
        colors.setColor(QPalette::Button, colors.color(QPalette::Highlight));
        colors.setColor(QPalette::ButtonText, colors.color(QPalette::HighlightedText));
    }
    tab->setPalette(colors);
}

} // namespace

SheetTabs::SheetTabs(SheetWorkbook &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("sheetTabs"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(buildStrip());
    column->addWidget(buildNamingRow());
    // A plain label, which wraps; the editor keeps its shade in step with the palette.
    auto *help = new QLabel(helpText(), this);
    help->setObjectName(QStringLiteral("sheetHelp"));
    help->setWordWrap(true);
    help->setTextFormat(Qt::PlainText);
    help->setFont(Theme::font(Theme::TextStyle::caption));
    Shade::set(help, Shade::secondary);
    column->addWidget(help);

    // The loop needs all three signals to share one signature, and each of them redraws
    // everything, so refresh has to be cheap when little has changed.
    for (const auto changed : {&SheetWorkbook::metaChanged, &SheetWorkbook::activeIdChanged,
                               &SheetWorkbook::sheetErrorChanged})
        connect(&model, changed, this, &SheetTabs::refresh);
    refresh();
}

// Builds the strip without any tabs; rebuildTabs adds them. The tabs scroll in the space that is
// left, while the action buttons stand outside the scroll area and stay in view.
QWidget *SheetTabs::buildStrip()
{
    auto *strip = new QWidget(this);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_scroll = new TabScroll(strip);
    m_scroll->setObjectName(QStringLiteral("tabList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *list = new QWidget(m_scroll);
    list->setAutoFillBackground(false);
    m_tabRow = new QHBoxLayout(list);
    m_tabRow->setContentsMargins(0, 0, 0, 0);
    m_tabRow->setSpacing(4);
    // This stretch must stay the last item: tabs are inserted before it, which packs them to the
    // leading side.
    m_tabRow->addStretch(1);
    m_scroll->setWidget(list);
    row->addWidget(m_scroll, 1);

    // The buttons share one widget so that refresh can hide them together, the delete button
    // included.
    m_actions = new QWidget(strip);
    m_actionRow = new QHBoxLayout(m_actions);
    m_actionRow->setContentsMargins(0, 0, 0, 0);
    m_actionRow->setSpacing(4);
    m_add = new QPushButton(QStringLiteral("Add sheet"), m_actions);
    m_add->setObjectName(QStringLiteral("addSheet"));
    m_add->setFont(smallFont());
    Icons::apply(m_add, QStringLiteral("plus"));
    connect(m_add, &QPushButton::clicked, this, [this] { startNaming(addMode); });
    // Created without text, since refresh writes the active sheet's name into it.
    m_rename = new QPushButton(m_actions);
    m_rename->setObjectName(QStringLiteral("renameSheet"));
    m_rename->setFont(smallFont());
    m_rename->setFlat(true);
    connect(m_rename, &QPushButton::clicked, this, [this] { startNaming(QStringLiteral("rename")); });
    m_actionRow->addWidget(m_add);
    m_actionRow->addWidget(m_rename);
    row->addWidget(m_actions);
    return strip;
}

// One row serves both adding and renaming; refresh sets its label and button text for the mode. It
// starts hidden and is shown while m_naming holds a mode.
QWidget *SheetTabs::buildNamingRow()
{
    m_namingRow = new QWidget(this);
    m_namingRow->setObjectName(QStringLiteral("namingRow"));
    auto *row = new QHBoxLayout(m_namingRow);
    row->setContentsMargins(0, 0, 0, 0);
    auto *labelled = new QVBoxLayout;
    labelled->setSpacing(2);
    m_namingLabel = new SheetCaption(QString(), m_namingRow);
    m_namingLabel->setObjectName(QStringLiteral("namingLabel"));
    m_field = new QLineEdit(m_namingRow);
    m_field->setObjectName(QStringLiteral("sheetNameField"));
    m_field->setFixedWidth(220);
    m_field->setAccessibleName(QStringLiteral("Sheet name"));
    connect(m_field, &QLineEdit::returnPressed, this, &SheetTabs::submitName);
    labelled->addWidget(m_namingLabel);
    labelled->addWidget(m_field);
    row->addLayout(labelled);

    m_submit = new QPushButton(m_namingRow);
    m_submit->setObjectName(QStringLiteral("submitName"));
    connect(m_submit, &QPushButton::clicked, this, &SheetTabs::submitName);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), m_namingRow);
    cancel->setObjectName(QStringLiteral("cancelNaming"));
    cancel->setFlat(true);
    // Cancelling also raises the ticket, so a request still under way can finish without touching
    // the row.
    connect(cancel, &QPushButton::clicked, this, [this] { setNaming(std::nullopt); });
    m_error = new ErrorText(QString(), m_namingRow);
    m_error->setObjectName(QStringLiteral("namingError"));
    row->addWidget(m_submit, 0, Qt::AlignBottom);
    row->addWidget(cancel, 0, Qt::AlignBottom);
    row->addWidget(m_error, 1, Qt::AlignBottom);
    row->addStretch(0);
    m_namingRow->hide();
    return m_namingRow;
}

const QString &SheetTabs::helpText()
{
    static const QString text = QStringLiteral(
        "Formulas start with =. Refer to another sheet as Sheet2!A1 or 'My sheet'!A1, and anchor with $ (such as "
        "$A$1). Keys: arrows move, Shift extends, Return or F2 edits, Delete clears, Ctrl+Z undoes, Ctrl+Shift+Z "
        "redoes, Ctrl+F finds, Ctrl+D and Ctrl+R fill down and right, Shift+F2 adds a note and a right-click opens "
        "more actions. Drag the small square at the corner of the selection to fill a series.");
    return text;
}

// The ticket rises even when the mode stays the same. If the user submits a name and starts the
// same kind of naming again before the reply, the older reply carries the old ticket and leaves
// the new row open.
void SheetTabs::setNaming(const std::optional<QString> &naming)
{
    ++m_namingTicket;
    if (m_naming == naming)
        return;
    m_naming = naming;
    refresh();
    Q_EMIT namingChanged(m_naming);
}

void SheetTabs::startNaming(const QString &mode)
{
    const WorkbookMeta &meta = m_model.meta();
    // The proposal for a new sheet follows the number of sheets, so two sheets give "Sheet3"; a
    // rename starts from the current name.
    setSheetName(mode == addMode ? QStringLiteral("Sheet") + QString::number(meta.sheets.size() + 1) : m_model.sheet().name);
    // Cleared before the row opens, so that the message of an earlier attempt does not show in it.
    m_model.setSheetError(std::nullopt);
    setNaming(mode);
}

QString SheetTabs::sheetName() const
{
    return m_field->text();
}

void SheetTabs::setSheetName(const QString &name)
{
    m_field->setText(name);
}

// Serves Return in the field and the submit button. An empty name leaves the row open and sends
// nothing. The ticket is read now, to mark which opening of the row this request belongs to.
void SheetTabs::submitName()
{
    const QString name = trimmedName(sheetName());
    if (name.isEmpty() || !m_naming)
        return;
    send(*m_naming, name, m_namingTicket);
}

// Mode and name are taken by value because the coroutine goes on after submitName has returned and
// its locals, or m_naming, have changed.
QCoro::Task<> SheetTabs::send(QString mode, QString name, quint64 ticket)
{
    // The widget may be destroyed while the store's reply is awaited, so no member may be touched
    // after that point before this pointer is tested.
    const QPointer<SheetTabs> self(this);
    const bool done = mode == addMode ? co_await m_model.addSheet(name) : co_await m_model.renameSheet(name);
    // A failure leaves the row open with the typed name; the store's message shows in it.
    if (self && done && ticket == m_namingTicket)
        setNaming(std::nullopt);
}

void SheetTabs::rebuildTabs()
{
    const QList<SheetMeta> &sheets = m_model.meta().sheets;
    // Ids and names in order form the key, so adding, removing, renaming or moving a sheet changes
    // it. The line breaks keep neighbours apart: id "a" with name "bc" differs from id "ab" with
    // name "c".
    QString key;
    for (const SheetMeta &sheet : sheets)
        key += sheet.id + u'\n' + sheet.name + u'\n';
    // Besides saving work, this protects a pressed tab: when its click switches the sheet and the
    // store's signal leads back here, the unchanged key keeps the button whose signal is still
    // running from being deleted.
    if (key == m_tabsKey)
        return;
    m_tabsKey = key;
    qDeleteAll(m_tabs);
    m_tabs.clear();
    QWidget *list = m_scroll->widget();
    for (const SheetMeta &sheet : sheets) {
        auto *tab = new QPushButton(sheet.name, list);
        tab->setObjectName(QStringLiteral("tab-") + sheet.id);
        tab->setProperty("sheetId", sheet.id);
        tab->setCheckable(true);
        // The check state follows the active sheet, not the click; pressing the active tab
        // still goes to the store, which moves the selection back to the first cell.
        connect(tab, &QPushButton::clicked, this, [this, tab, id = sheet.id] {
            tab->setChecked(m_model.sheet().id == id);
            m_model.switchSheet(id);
        });
        // The count of tabs made so far is also the position just before the stretch.
        m_tabRow->insertWidget(m_tabs.size(), tab);
        m_tabs.append(tab);
    }
}

// The sheet's name is fixed in the button's texts, so another name needs a new button. While the
// name stays the same the existing button is kept, and a refresh for some other reason does not
// reset it.
void SheetTabs::placeDelete(bool shown)
{
    const QString name = m_model.sheet().name;
    if (!shown || name != m_deleteFor) {
        delete m_delete;
        m_delete = nullptr;
        m_deleteFor.clear();
    }
    if (!shown || m_delete)
        return;
    m_delete = new ConfirmingButton(
        QStringLiteral("Delete ") + name, QStringLiteral("Delete ") + name + u'?',
        QStringLiteral("Everything on this sheet is deleted for everyone. Formulas on other sheets that point at it "
                       "show #REF!. You can bring it back by restoring a version saved before."),
        QStringLiteral("Delete sheet"), [this] { return m_model.deleteSheet(); }, m_actions);
    m_delete->setObjectName(QStringLiteral("deleteSheet"));
    m_delete->setFont(smallFont());
    m_deleteFor = name;
    m_actionRow->addWidget(m_delete);
}

// The order matters: the tabs are brought up to date first, since the highlight, the scrolling and
// the strip's height below all depend on the current buttons.
void SheetTabs::refresh()
{
    rebuildTabs();
    const QString activeId = m_model.sheet().id;
    QPushButton *current = nullptr;
    for (QPushButton *tab : std::as_const(m_tabs)) {
        const bool active = tab->property("sheetId").toString() == activeId;
        showActive(tab, active);
        if (active)
            current = tab;
    }
    // Brings the active tab into view with 8 pixels to spare at the sides. No tab matches when the
    // active id is not in the list, and the scroll position then stays.
    if (current)
        m_scroll->ensureWidgetVisible(current, 8, 0);
    // With both scroll bars off, the area takes exactly the height its tabs ask for, measured
    // after their fonts were set.
    m_scroll->setFixedHeight(m_scroll->widget()->sizeHint().height());

    const QString name = m_model.sheet().name;
    // Viewers get no action buttons, and the naming row takes their place while it is open.
    const bool acting = !m_model.isViewer() && !m_naming;
    m_actions->setVisible(acting);
    m_rename->setText(QStringLiteral("Rename ") + name);
    // The delete button needs at least two sheets, so the last one cannot be deleted from here.
    placeDelete(acting && m_model.meta().sheets.size() >= 2);

    m_namingRow->setVisible(m_naming.has_value());
    // False while no naming is going on; the rename texts are then written into a hidden row,
    // where they do no harm.
    const bool adding = m_naming == addMode;
    m_namingLabel->setText(adding ? QStringLiteral("New sheet name") : QStringLiteral("Rename ") + name + QStringLiteral(" to"));
    m_submit->setText(adding ? QStringLiteral("Add sheet") : QStringLiteral("Rename"));
    // The message sits inside the naming row, so it is seen only while that row is open.
    const std::optional<QString> &error = m_model.sheetError();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
}
