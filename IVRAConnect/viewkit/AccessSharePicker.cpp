// AccessSharePicker: loading the colleagues, the rows and the save.
#include "viewkit/AccessSharePicker.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QShowEvent>
#include <algorithm>

#include "service/APIError.h"
#include "viewkit/ActionOutcome.h"
#include "viewkit/ErrorText.h"
#include "viewkit/FailureText.h"
#include "viewkit/Icons.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

// The wire text for no access: access() falls back to it for an unknown user, and savedShares()
// leaves out choices that hold it.
const QString none = QStringLiteral("none");
const QString doneSymbol = QStringLiteral("checkmark.circle");

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Spaces and tabs off both ends; other white space stays.
QString trimBlanks(const QString &text)
{
    // For a space, a tab, "Ann" and a space (size 6), start stops at 2 and end at 5, so mid(2, 3)
    // gives "Ann". In a text of blanks only, start reaches end and the result is empty.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace

const QList<AccessSharePicker::Level> &AccessSharePicker::levels()
{
    // The wire text becomes each combo box item's data, and rows are set by looking it up, so it
    // has to equal the access text that shares carry.
    static const QList<Level> list {{QStringLiteral("No access"), none},
                                    {QStringLiteral("Can view"), QStringLiteral("view")},
                                    {QStringLiteral("Can edit"), QStringLiteral("edit")}};
    return list;
}

AccessSharePicker::AccessSharePicker(const QString &explanation, QList<NoteShare> shares, People people, Save onSave,
                                     QWidget *parent)
    : QWidget(parent), m_shares(std::move(shares)), m_people(std::move(people)), m_onSave(std::move(onSave))
{
    m_explanation = new QLabel(explanation, this);
    m_explanation->setWordWrap(true);
    m_explanation->setTextFormat(Qt::PlainText);
    m_explanation->setFont(Theme::font(Theme::TextStyle::callout));
    Shade::set(m_explanation, Shade::secondary);

    m_problemText = new ErrorText(QString(), this);
    m_save = new QPushButton(QStringLiteral("Save sharing"), this);
    m_save->setObjectName(QStringLiteral("saveSharing"));
    m_save->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, [this] {
        // Runs on; its outcome shows in the view's own state.
        QCoro::Task<> running = save();
        Q_UNUSED(running);
    });

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    stack->addWidget(m_explanation);
    stack->addWidget(buildListArea());
    stack->addWidget(m_problemText);
    stack->addWidget(buildDone(), 0, Qt::AlignLeft);
    stack->addWidget(m_save, 0, Qt::AlignLeft);
    stack->addStretch(1);
    // A stack as tall as its content; extra room stays below it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Needs to come after the build calls above: the shading, the symbol and refresh() use widgets
    // that buildListArea() and buildDone() create.
    m_chosen = initialChoices(m_shares);
    Shade::set(m_doneText, Shade::green);
    paintDoneSymbol();
    refresh();
}

QWidget *AccessSharePicker::buildListArea()
{
    auto *area = new QWidget(this);
    area->setObjectName(QStringLiteral("listArea"));
    auto *column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_loading = new ProgressSpinner(ProgressSpinner::Size::small, area);
    m_loading->setObjectName(QStringLiteral("loading"));
    m_loading->setAccessibleName(QStringLiteral("Loading colleagues"));
    m_noColleagues = new QLabel(QStringLiteral("Nobody else in this organization can be shared with yet."), area);
    m_noColleagues->setObjectName(QStringLiteral("noColleagues"));
    m_noColleagues->setWordWrap(true);
    Shade::set(m_noColleagues, Shade::secondary);

    m_search = new QLineEdit(area);
    m_search->setObjectName(QStringLiteral("filter"));
    m_search->setPlaceholderText(QStringLiteral("Find a colleague"));
    m_search->setClearButtonEnabled(true);
    // textEdited reports the user's typing but not setText(), so setFilter() can write to the
    // field without being called again.
    connect(m_search, &QLineEdit::textEdited, this, &AccessSharePicker::setFilter);

    m_rowsBox = new QWidget(area);
    m_rows = new QFormLayout(m_rowsBox);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_rows->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_rows->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    m_rows->setHorizontalSpacing(16);
    m_rows->setVerticalSpacing(6);

    m_nobodyMatches = new QLabel(QStringLiteral("Nobody matches."), area);
    m_nobodyMatches->setObjectName(QStringLiteral("nobodyMatches"));
    Shade::set(m_nobodyMatches, Shade::secondary);

    column->addWidget(m_loading, 0, Qt::AlignLeft);
    column->addWidget(m_noColleagues);
    column->addWidget(m_search);
    column->addWidget(m_rowsBox);
    column->addWidget(m_nobodyMatches);
    return area;
}

QWidget *AccessSharePicker::buildDone()
{
    m_doneRow = new QWidget(this);
    auto *row = new QHBoxLayout(m_doneRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    auto *symbol = new QLabel(m_doneRow);
    symbol->setObjectName(QStringLiteral("doneSymbol"));
    symbol->setProperty("symbol", doneSymbol);
    m_doneText = new QLabel(m_doneRow);
    m_doneText->setObjectName(QStringLiteral("done"));
    m_doneText->setFont(Theme::font(Theme::TextStyle::callout));
    row->addWidget(symbol);
    row->addWidget(m_doneText);
    return m_doneRow;
}

QComboBox *AccessSharePicker::buildLevelPicker(const SuitePerson &person)
{
    auto *picker = new QComboBox(m_rowsBox);
    for (const Level &level : levels())
        picker->addItem(level.label, level.wire);
    picker->setAccessibleName(person.name);
    picker->setProperty("userId", person.id);
    const QString id = person.id;
    // activated fires for the user's picks only. The setCurrentIndex() calls in choose(),
    // showEvent() and rebuildRows() therefore do not come back here as new choices.
    connect(picker, &QComboBox::activated, this, [this, picker, id](int index) {
        choose(id, picker->itemData(index).toString());
    });
    return picker;
}

QString AccessSharePicker::access(const QString &userId) const
{
    return m_chosen.value(userId, none);
}

void AccessSharePicker::choose(const QString &userId, const QString &access)
{
    // Kept even if no row has this id; a row built later picks it up through access(). An access
    // text outside levels() makes findData() return -1, which leaves the row's picker with nothing
    // selected.
    m_chosen.insert(userId, access);
    for (const Row &row : std::as_const(m_pickers))
        if (row.person.id == userId)
            row.picker->setCurrentIndex(row.picker->findData(access));
    Q_EMIT changed();
}

void AccessSharePicker::setFilter(const QString &filter)
{
    if (m_filter == filter)
        return;
    m_filter = filter;
    // When the filter came from the field itself the texts are equal already, and skipping
    // setText() leaves the cursor where the user is typing.
    if (m_search->text() != filter)
        m_search->setText(filter);
    applyFilter();
    Q_EMIT changed();
}

QList<SuitePerson> AccessSharePicker::shownPeople(const QList<SuitePerson> &list, const QList<NoteShare> &shares)
{
    QList<SuitePerson> people = list;
    // Collects the ids already shown. With colleagues a and b and shares for b, c and c, the
    // result is a, b, c: b is known, and the second c finds the id the first one added.
    QSet<QString> ids;
    for (const SuitePerson &person : list)
        ids.insert(person.id);
    for (const NoteShare &share : shares)
        if (!ids.contains(share.userId)) {
            // A user with two shares appears once, with the first share's name.
            ids.insert(share.userId);
            people.append({share.userId, share.name});
        }
    return people;
}

QMap<QString, QString> AccessSharePicker::initialChoices(const QList<NoteShare> &shares)
{
    QMap<QString, QString> chosen;
    for (const NoteShare &share : shares)
        if (!chosen.contains(share.userId))
            chosen.insert(share.userId, share.access);
    return chosen;
}

bool AccessSharePicker::matches(const QString &name, const QString &filter, const QLocale &locale)
{
    if (filter.isEmpty())
        return true;
    // The empty filter is settled before trimming, so a filter of two spaces gets here, trims to
    // nothing and matches nobody. " ann " trims to "ann" and matches "Joanne".
    const QString needle = trimBlanks(filter);
    if (needle.isEmpty())
        return false;
    // The locale's lower case first (dotless i in Turkish), then case folding for the rest.
    return locale.toLower(name).contains(locale.toLower(needle), Qt::CaseInsensitive);
}

QList<AccessSharePicker::Share> AccessSharePicker::savedShares(const QMap<QString, QString> &chosen)
{
    // Choices of a "view", b "none" and c "edit" give (a, view), (c, edit). Taking access away is
    // thus expressed by the user's absence from the list.
    QList<Share> shares;
    for (auto it = chosen.cbegin(); it != chosen.cend(); ++it)
        if (it.value() != none)
            shares.append({it.key(), it.value()});
    std::sort(shares.begin(), shares.end(), [](const Share &a, const Share &b) { return a.first < b.first; });
    return shares;
}

void AccessSharePicker::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;  // the window came back; the view never went away
    m_chosen = initialChoices(m_shares);
    // Rows left from an earlier load are set back here, because rebuildRows() runs only if the new
    // load brings a list.
    for (const Row &row : std::as_const(m_pickers))
        row.picker->setCurrentIndex(row.picker->findData(access(row.person.id)));
    QCoro::Task<> loading = load();
    Q_UNUSED(loading);
}

void AccessSharePicker::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        ++m_loadGeneration;  // the load ends with the view's presence; its result is dropped
}

QCoro::Task<> AccessSharePicker::load()
{
    QPointer<AccessSharePicker> self(this);
    // Numbers this load so that a stale one can be told apart. Show, hide and show again count 1,
    // 2, 3; the first load then resumes holding 1, sees 3 and leaves without touching the newer
    // state.
    const quint64 generation = ++m_loadGeneration;
    refresh();
    // A copy in the coroutine's own frame: the callable has to outlive the await even if the
    // widget, and m_people with it, is destroyed meanwhile.
    People people = m_people;
    std::optional<QList<SuitePerson>> loaded;
    std::optional<QString> failure;
    try {
        if (people)
            loaded = co_await people();
        else
            loaded.emplace();
    } catch (const RequestCancelled &) {
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    // The pointer is tested first, since reading m_loadGeneration needs a living widget.
    if (!self || generation != m_loadGeneration)
        co_return;
    // A cancelled request leaves both values empty, so the list, the rows and the problem stay as
    // they were. A failure sets the problem but keeps a list loaded earlier.
    if (loaded) {
        m_list = std::move(loaded);
        // An earlier failure no longer holds once the colleagues are here.
        m_problem.reset();
        rebuildRows();
    } else if (failure) {
        m_problem = failure;
    }
    refresh();
}

QCoro::Task<> AccessSharePicker::save()
{
    // A call during a running save is dropped, and nothing is saved before the colleagues have
    // loaded.
    if (m_busy || !m_list)
        co_return;
    QPointer<AccessSharePicker> self(this);
    m_busy = true;
    m_problem.reset();
    m_done.reset();
    refresh();
    // The share list is worked out before the wait, so picks made while the save runs are not part
    // of it.
    const ActionOutcome outcome = co_await outcomeOf(m_onSave, savedShares(m_chosen));
    // The widget may have been destroyed during the wait; no member may be touched before this
    // check.
    if (!self)
        co_return;
    m_busy = false;
    if (outcome.done)
        m_done = QStringLiteral("Sharing saved.");
    m_problem = outcome.failure;
    refresh();
}

void AccessSharePicker::rebuildRows()
{
    // removeRow() also deletes the row's label and picker, so the pointers in m_pickers dangle
    // until it is cleared below.
    while (m_rows->rowCount() > 0)
        m_rows->removeRow(0);
    m_pickers.clear();
    const QList<SuitePerson> people = shownPeople(m_list.value_or(QList<SuitePerson>()), m_shares);
    for (const SuitePerson &person : people) {
        QComboBox *picker = buildLevelPicker(person);
        picker->setCurrentIndex(picker->findData(access(person.id)));
        auto *name = new QLabel(person.name, m_rowsBox);
        // A name containing markup is shown literally, not rendered.
        name->setTextFormat(Qt::PlainText);
        name->setBuddy(picker);
        m_rows->addRow(name, picker);
        // Appended in step with addRow(): applyFilter() uses one index for both m_pickers and the
        // form's rows.
        m_pickers.append({person, picker});
    }
    applyFilter();
}

void AccessSharePicker::applyFilter()
{
    bool any = false;
    for (int row = 0; row < m_pickers.size(); ++row) {
        const bool shown = matches(m_pickers.at(row).person.name, m_filter);
        m_rows->setRowVisible(row, shown);
        any = any || shown;
    }
    // Needs rows to exist: three rows and a filter that fits none show the label, while an empty
    // form does not.
    m_nobodyMatches->setVisible(!m_pickers.isEmpty() && !any);
}

void AccessSharePicker::refresh()
{
    const bool loaded = m_list.has_value();
    // Counts people known only from shares too, so an empty colleague list still shows rows if
    // something is already shared.
    const bool nobody = loaded && shownPeople(*m_list, m_shares).isEmpty();
    // Once a list is there, a reload keeps the rows visible and shows no spinner.
    m_loading->setVisible(!loaded && !m_problem);
    m_noColleagues->setVisible(nobody);
    // Compares the loaded colleagues, not the rows: 9 colleagues bring the field, while 8 plus two
    // people known only from shares make 10 rows without it.
    m_search->setVisible(loaded && !nobody && m_list->size() >= searchThreshold);
    m_rowsBox->setVisible(loaded && !nobody);
    // applyFilter() decides on this label from the rows alone, so it has to be hidden here while
    // the rows are not on show.
    if (!loaded || nobody)
        m_nobodyMatches->setVisible(false);
    else
        applyFilter();

    m_problemText->setText(m_problem.value_or(QString()));
    m_problemText->setVisible(m_problem.has_value());
    m_doneText->setText(m_done.value_or(QString()));
    m_doneRow->setVisible(m_done.has_value());
    m_save->setEnabled(!m_busy && loaded);
    // Emitted on every refresh, whether or not a value differs from before.
    Q_EMIT changed();
}

void AccessSharePicker::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (Shade::isPaletteChange(event)) {
        Shade::refresh(this);
        // The symbol is a pixmap in a fixed green, so it has to be drawn again for the new
        // palette.
        paintDoneSymbol();
    }
}

void AccessSharePicker::paintDoneSymbol()
{
    const QColor green = Theme::color(Theme::SystemColor::green, palette());
    // Found by the object name given in buildDone(); the two strings have to stay equal, or the
    // lookup returns null and setPixmap() below is called on it.
    auto *symbol = m_doneRow->findChild<QLabel *>(QStringLiteral("doneSymbol"));
    // The text's line height sets the symbol's side, so both stand equally tall; the device pixel
    // ratio keeps it sharp on scaled screens.
    const int side = QFontMetrics(m_doneText->font()).height();
    symbol->setPixmap(Icons::icon(doneSymbol, green).pixmap(QSize(side, side), devicePixelRatioF()));
}
