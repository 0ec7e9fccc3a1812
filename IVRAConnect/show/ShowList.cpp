/*
 * Builds the list screen once and then keeps it in step with the store. The constructor lays out
 * the heading, the form and the deck section, connects the store's signals and the search field to
 * showDecks(), and then starts loading. showDecks() redraws from the store's current state and
 * reuses the cards held in m_made. create() and createDeck() run one creation at a time;
 * setCreating() records its state and showCreate() puts that on the form. Opening a presentation
 * is only announced, through the open() signal.
 */
#include "show/ShowList.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QVBoxLayout>

#include "service/APIError.h"
#include "show/ShowCardGrid.h"
#include "show/ShowCardParts.h"
#include "show/ShowControls.h"
#include "viewkit/GroupBox.h"
#include "show/ShowImages.h"
#include "show/ShowLogic.h"
#include "show/ShowRules.h"
#include "show/ShowSlideFrame.h"
#include "show/ShowStore.h"
#include "show/SlideCanvas.h"
#include "viewkit/Buttons.h"
#include "viewkit/ConfirmingButton.h"
#include "viewkit/ErrorText.h"
#include "viewkit/FailureText.h"
#include "viewkit/Format.h"
#include "viewkit/Icons.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

// Plain text is set explicitly because QLabel otherwise guesses the format: an owner's name such
// as "<b>Ann</b>" would be drawn as markup instead of as typed.
QLabel *listLabel(const QString &text, QWidget *parent, Theme::TextStyle style = Theme::TextStyle::body,
                  QFont::Weight weight = QFont::Normal)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(style, weight));
    return label;
}

// Hands the same label back, so that a call can be nested where the label is made.
QLabel *listShaded(QLabel *label, Shade::Kind kind = Shade::secondary)
{
    Shade::set(label, kind);
    return label;
}

QLabel *listSymbol(const QString &symbol, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setProperty("symbol", symbol);
    label->setPixmap(Icons::icon(symbol).pixmap(size, size));
    return label;
}

// A caption above a field, as the form's fields are listLabelled.
QWidget *listLabelled(const QString &caption, QWidget *field, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    QLabel *label = listShaded(listLabel(caption, box, Theme::TextStyle::caption));
    // The buddy ties the caption to its field for assistive tools.
    label->setBuddy(field);
    column->addWidget(label);
    // The form makes its fields without a parent; from here on the box owns the field.
    field->setParent(box);
    column->addWidget(field);
    return box;
}

// The screen's page, on the text background. (A background role of Base would turn its labels'
// text role to Text, past the shades they are drawn in.)
class ListPage : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The colour is read from the palette at each paint, so a change of scheme needs no stored
    // colour to be updated.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), palette().color(QPalette::Base)); }
};

// On the dark page a field's own fill would match the page and its frame vanish; the window's
// colour keeps it visible.
void fitSearchToPage(QLineEdit *field, const QPalette &page)
{
    // Starts again from the page's palette on each call, so the window colour set for a dark page
    // is gone after a change to a light one.
    QPalette colours = page;
    if (Theme::isDark(page))
        colours.setColor(QPalette::Base, page.color(QPalette::Window));
    field->setPalette(colours);
}

} // namespace

ShowList::ShowList(ShowStore &store, ShowImages &images, QWidget *parent, ShowLogic *logic)
    : QScrollArea(parent), m_store(store), m_images(images)
{
    setObjectName(QStringLiteral("showList"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *page = new ListPage(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(20);
    // createForm() and decksSection() fill the member pointers that showCreate(), showDecks() and
    // paintDoneSymbol() use without testing them, so the sections must be built before the
    // connections and first draws below.
    column->addWidget(header());
    column->addWidget(createForm(logic ? *logic : ShowLogic::shared()));
    column->addWidget(decksSection());
    column->addStretch(1);
    setWidget(page);

    // All three signals lead to the same full redraw, so it does not matter in which order the
    // store sends them.
    for (auto changed : {&ShowStore::decksChanged, &ShowStore::problemChanged, &ShowStore::messageChanged})
        connect(&m_store, changed, this, &ShowList::showDecks);
    connect(m_search, &QLineEdit::textChanged, this, &ShowList::showDecks);
    paintDoneSymbol();
    showCreate();
    showDecks();
    // The screen has been drawn once by now, so whatever the store already holds is visible before
    // loading starts. Dropping the task does not stop the coroutine; changes it makes in the store
    // arrive through the signals connected above.
    QCoro::Task<> loading = m_store.load();
    Q_UNUSED(loading);
}

QWidget *ShowList::header()
{
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(listLabel(QStringLiteral("Show"), box, Theme::TextStyle::title2, QFont::DemiBold));
    QLabel *about = listShaded(listLabel(
        QStringLiteral("Make presentations, share them with colleagues and present them full screen."), box));
    about->setWordWrap(true);
    column->addWidget(about);
    return box;
}

// Makes the form's fields and stores them in members. The title and theme fields have no parent at
// first and get one in listLabelled().
QWidget *ShowList::createForm(ShowLogic &logic)
{
    auto *box = new GroupBox(QStringLiteral("New presentation"), 10, 6, this);
    box->setObjectName(QStringLiteral("newPresentation"));
    auto *row = new QHBoxLayout;
    row->setSpacing(12);

    m_title = new QLineEdit;
    m_title->setObjectName(QStringLiteral("presentationTitle"));
    m_title->setPlaceholderText(QStringLiteral("For example: Quarterly review"));
    m_title->setAccessibleName(QStringLiteral("Title"));
    m_title->setMaximumWidth(420);
    m_title->setMinimumWidth(140);
    QWidget *title = listLabelled(QStringLiteral("Title"), m_title, box);
    title->setMaximumWidth(420);
    // The title has the only stretch factor above zero in this row, so it takes the spare width,
    // up to its maximum of 420; theme and button keep their own widths.
    row->addWidget(title, 1, Qt::AlignBottom);

    m_theme = new QComboBox;
    m_theme->setObjectName(QStringLiteral("presentationTheme"));
    m_theme->setAccessibleName(QStringLiteral("Theme"));
    // The user sees the name from the logic, while the id travels as the item's data. create()
    // reads that data, so a changed or translated name does not affect what is sent.
    for (const QString &key : ShowRules::themeIds())
        m_theme->addItem(logic.colors(ShowTheme {key, std::nullopt}).name, key);
    m_theme->setMinimumWidth(110);
    m_theme->setMaximumWidth(220);
    row->addWidget(listLabelled(QStringLiteral("Theme"), m_theme, box), 0, Qt::AlignBottom);

    auto *create = new ProminentButton(QStringLiteral("Create presentation"), box);
    create->setObjectName(QStringLiteral("createPresentation"));
    create->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_create = create;
    row->addWidget(create, 0, Qt::AlignBottom);
    row->addStretch(0);
    box->content()->addLayout(row);

    m_createProblem = new ErrorText(QString(), box);
    m_createProblem->setObjectName(QStringLiteral("createProblem"));
    box->content()->addWidget(m_createProblem);

    // Return reaches create() even while the button is disabled, which is why create() tests the
    // title and the running request itself.
    connect(m_title, &QLineEdit::returnPressed, this, &ShowList::create);
    connect(m_create, &QPushButton::clicked, this, &ShowList::create);
    // Typing only updates the button here. The message of a failed create stays until the next
    // create starts, because showCreate() does not clear it.
    connect(m_title, &QLineEdit::textChanged, this, &ShowList::showCreate);
    return box;
}

// Makes every part of the section once, whatever the store holds; showDecks() decides later which
// parts are visible.
QWidget *ShowList::decksSection()
{
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *heading = new QWidget(box);
    auto *headingColumn = new QVBoxLayout(heading);
    headingColumn->setContentsMargins(0, 0, 0, 0);
    headingColumn->setSpacing(2);
    headingColumn->addWidget(listLabel(QStringLiteral("Presentations"), heading, Theme::TextStyle::headline, QFont::DemiBold));
    headingColumn->addWidget(listShaded(listLabel(QStringLiteral("Presentations you own and ones shared with you."),
                                              heading, Theme::TextStyle::callout)));
    column->addWidget(heading);

    m_problem = new ErrorText(QString(), box);
    m_problem->setObjectName(QStringLiteral("listProblem"));
    column->addWidget(m_problem);

    // Symbol and text share one container, so that showDecks() can show or hide them together.
    m_done = new QWidget(box);
    m_done->setObjectName(QStringLiteral("deleted"));
    auto *done = new QHBoxLayout(m_done);
    done->setContentsMargins(0, 0, 0, 0);
    done->setSpacing(6);
    m_doneSymbol = listSymbol(QStringLiteral("checkmark.circle"), 14, m_done);
    done->addWidget(m_doneSymbol);
    m_doneText = listShaded(listLabel(QString(), m_done, Theme::TextStyle::callout), Shade::green);
    m_doneText->setObjectName(QStringLiteral("deletedText"));
    done->addWidget(m_doneText);
    done->addStretch(1);
    column->addWidget(m_done);

    // The empty state is made as a child of the list; adding it to this column moves it into the
    // section's box.
    m_empty = emptyState();
    column->addWidget(m_empty);

    m_search = new QLineEdit(box);
    m_search->setObjectName(QStringLiteral("presentationSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search by title or owner"));
    m_search->setAccessibleName(QStringLiteral("Search by title or owner"));
    m_search->setClearButtonEnabled(true);
    m_search->setMaximumWidth(320);
    fitSearchToPage(m_search, palette());
    column->addWidget(m_search);

    m_noMatch = listShaded(listLabel(QString(), box));
    m_noMatch->setObjectName(QStringLiteral("noMatch"));
    m_noMatch->setWordWrap(true);
    column->addWidget(m_noMatch);

    m_cards = new QWidget(box);
    m_cards->setObjectName(QStringLiteral("presentationCards"));
    m_grid = new ShowCardGrid(240, 16, m_cards);
    column->addWidget(m_cards);

    m_loading = new ProgressSpinner(ProgressSpinner::Size::small, box);
    m_loading->setObjectName(QStringLiteral("loadingPresentations"));
    m_loading->setAccessibleName(QStringLiteral("Loading presentations"));
    column->addWidget(m_loading, 0, Qt::AlignLeft);
    return box;
}

QWidget *ShowList::emptyState()
{
    auto *empty = new QWidget(this);
    empty->setObjectName(QStringLiteral("emptyState"));
    auto *column = new QVBoxLayout(empty);
    column->setContentsMargins(30, 30, 30, 30);
    column->setSpacing(6);
    column->addWidget(listSymbol(QStringLiteral("display"), 28, empty), 0, Qt::AlignHCenter);
    column->addWidget(listLabel(QStringLiteral("No presentations yet"), empty, Theme::TextStyle::headline, QFont::DemiBold),
                      0, Qt::AlignHCenter);
    QLabel *hint = listShaded(listLabel(
        QStringLiteral("Create one above. Presentations others share with you show up here too."), empty));
    hint->setAlignment(Qt::AlignHCenter);
    hint->setWordWrap(true);
    column->addWidget(hint);
    return empty;
}

// Builds a card from one summary as it is now. Nothing in the card follows later changes, so
// showDecks() makes a new card when the summary differs. The card starts as a child of the list,
// and showDecks() moves it into the cards area. Object names with the id differ from card to card,
// while "cover", "title" and the other fixed names repeat in each card.
QWidget *ShowList::card(const ShowSummary &summary)
{
    const bool owner = summary.access == QLatin1StringView("owner");
    auto *card = new ShowCardPanel(this);
    card->setObjectName(QStringLiteral("card-") + summary.id);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The height depends on the width, since the title and the edit time can wrap.
    policy.setHeightForWidth(true);
    card->setSizePolicy(policy);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);

    auto *opener = new ShowCardButton(card);
    opener->setObjectName(QStringLiteral("open-") + summary.id);
    opener->setAccessibleName(summary.title);
    auto *cover = new ShowSlideFrame(6, 0.12, opener);
    cover->setObjectName(QStringLiteral("cover"));
    // A summary without a cover keeps the frame with no canvas in it.
    if (summary.cover) {
        auto *canvas = new SlideCanvas(m_images);
        canvas->setDeck(summary.id);
        canvas->setTheme(summary.theme);
        canvas->setEditing(false);
        canvas->setSlide(*summary.cover);
        cover->setCanvas(canvas);
    }
    opener->add(cover);
    auto *title = new ShowClampedLabel(summary.title, 2, opener);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(Theme::font(Theme::TextStyle::headline, QFont::DemiBold));
    opener->add(title);
    // The id is captured by value, because the summary is only a reference and may be gone by the
    // time of the click.
    connect(opener, &QAbstractButton::clicked, this, [this, id = summary.id] { Q_EMIT open(id); });
    column->addWidget(opener);
    // The facts line up at the bottom of cards that a longer title in their row makes taller.
    column->addStretch(1);

    auto *facts = new QHBoxLayout;
    facts->setSpacing(8);
    auto *badge = new ShowBadge(ShowRules::accessLabel(summary.access), owner, card);
    badge->setObjectName(QStringLiteral("access"));
    facts->addWidget(badge, 0, Qt::AlignVCenter);
    if (!owner) {
        QLabel *name = listShaded(listLabel(summary.owner.name, card, Theme::TextStyle::callout));
        name->setObjectName(QStringLiteral("owner"));
        facts->addWidget(name, 0, Qt::AlignVCenter);
    }
    QLabel *count = listShaded(listLabel(slideCount(summary.slideCount), card, Theme::TextStyle::callout));
    count->setObjectName(QStringLiteral("slideCount"));
    facts->addWidget(count, 0, Qt::AlignVCenter);
    facts->addStretch(1);
    column->addLayout(facts);

    auto *foot = new QHBoxLayout;
    foot->setSpacing(8);
    QLabel *when = listShaded(listLabel(edited(summary.updatedAt), card, Theme::TextStyle::callout));
    when->setObjectName(QStringLiteral("edited"));
    // Beside the delete button in a narrow column the date and time take two lines.
    when->setWordWrap(true);
    foot->addWidget(when, 1, Qt::AlignVCenter);
    // Only the exact access text "owner" gives a delete button; any other value gives none. The
    // callback holds the store's address and its own copy of the summary, so it uses neither the
    // list nor the card.
    if (owner) {
        // The store outlives the question: it belongs to the app's screen, not to this list.
        auto *remove = new ConfirmingButton(
            QStringLiteral("Delete"), QStringLiteral("Delete “") + summary.title + QStringLiteral("”?"),
            QStringLiteral("The presentation and its images are deleted for everyone it is shared with, and its link "
                           "stops working. This cannot be undone."),
            QStringLiteral("Delete presentation"), [store = &m_store, summary] { return store->remove(summary); }, card);
        remove->setObjectName(QStringLiteral("delete-") + summary.id);
        foot->addWidget(remove, 0, Qt::AlignVCenter);
    }
    column->addLayout(foot);
    return card;
}

// Reached from the button and from the Return key. Blank means empty after trimming, so a title of
// three spaces does nothing.
void ShowList::create()
{
    const QString title = m_title->text().trimmed();
    if (title.isEmpty() || m_creating)
        return;
    // The flag must go up before the coroutine starts. The coroutine runs at once up to its first
    // wait and could even finish within the call; a flag raised afterwards would then stay up and
    // block the form.
    setCreating(true, std::nullopt);
    QCoro::Task<> creating = createDeck(title, m_theme->currentData().toString());
    Q_UNUSED(creating);
}

// Takes its texts by value, since the coroutine can outlive the caller's local variables. Each way
// out lowers the creating flag if the list still exists.
QCoro::Task<> ShowList::createDeck(QString title, QString themeId)
{
    // The list can be destroyed while the request is under way. After the wait, no member may be
    // touched before this pointer has been tested.
    const QPointer<ShowList> self(this);
    ShowStore &store = m_store;
    try {
        const ShowPresentation made = co_await store.create(ShowRules::cut(title, ShowRules::titleCharacters), themeId);
        if (!self)
            co_return;
        // Clearing the field calls showCreate() through textChanged while the flag is still up;
        // setCreating() then draws the final state. The signal goes out last, because its receiver
        // may replace this screen. After a failure the title is left in the field, so the user can
        // try again.
        m_title->clear();
        setCreating(false, std::nullopt);
        Q_EMIT open(made.id);
    } catch (const RequestCancelled &) {
        // A cancelled request is no failure to report: the form is freed without a message.
        if (self)
            setCreating(false, std::nullopt);
    } catch (const APIError &failure) {
        // A message about the title itself says more than the general one, so it wins when the
        // server sends both.
        if (self)
            setCreating(false, failure.fieldErrors.contains(QStringLiteral("title"))
                                   ? failure.fieldErrors.value(QStringLiteral("title"))
                                   : failure.message);
    } catch (const std::exception &failure) {
        // The specific handlers have to stand before this one, which takes any other
        // std::exception.
        if (self)
            setCreating(false, failureText(failure));
    }
}

// The one place that writes both members, so that flag, message and form always change together.
// Passing no error removes an earlier message.
void ShowList::setCreating(bool creating, const std::optional<QString> &error)
{
    m_creating = creating;
    m_createError = error;
    showCreate();
}

// Uses the same test of the title as create(), so the button is enabled exactly when a click would
// start a request.
void ShowList::showCreate()
{
    m_create->setEnabled(!m_creating && !m_title->text().trimmed().isEmpty());
    m_createProblem->setText(m_createError.value_or(QString()));
    m_createProblem->setVisible(m_createError.has_value());
}

// Redraws the section from the store and the search text. No list at all means that nothing has
// been loaded yet; an empty list means that there are no presentations. These two cases must stay
// apart, as the first can show the spinner and the second shows the empty state.
void ShowList::showDecks()
{
    const std::optional<QList<ShowSummary>> &decks = m_store.decks();
    m_problem->setText(m_store.problem().value_or(QString()));
    m_problem->setVisible(m_store.problem().has_value());
    m_doneText->setText(m_store.message().value_or(QString()));
    m_done->setVisible(m_store.message().has_value());
    // With five presentations and a search that matches two, the search field and two cards show;
    // with no match, the field and the "No presentations match" line show. Without any
    // presentations the search field is hidden too.
    const bool listed = decks && !decks->isEmpty();
    const QList<ShowSummary> shown = listed ? ShowStore::filter(*decks, m_search->text()) : QList<ShowSummary>();
    m_empty->setVisible(decks && decks->isEmpty());
    m_search->setVisible(listed);
    m_noMatch->setText(QStringLiteral("No presentations match “") + m_search->text().trimmed() + QStringLiteral("”."));
    m_noMatch->setVisible(listed && shown.isEmpty());
    // A first load that failed has no list but a problem, so the spinner gives way to the message.
    m_loading->setVisible(!decks && !m_store.problem());

    // Cards are kept while their summary stays the same, so a search only shows and hides them.
    while (QLayoutItem *item = m_grid->takeAt(0))
        delete item;
    // Deleting a layout item leaves its widget alive: the grid is empty now, but the cards in
    // m_made are intact.
    QHash<QString, std::pair<ShowSummary, QWidget *>> kept;
    // Goes through all loaded presentations, not just the matching ones, so that a search does not
    // throw cards away. Say m_made holds A and B, and the store now has A unchanged, B with a new
    // title, and C. A moves to kept, B and C get fresh cards, and the old card of B stays behind
    // in m_made to be deleted below.
    for (const ShowSummary &summary : decks.value_or(QList<ShowSummary>())) {
        auto made = m_made.find(summary.id);
        // An id that occurs twice gets one card, made from its first summary.
        if (made != m_made.end() && made->first == summary && !kept.contains(summary.id)) {
            kept.insert(summary.id, *made);
            m_made.erase(made);
        } else if (!kept.contains(summary.id)) {
            QWidget *fresh = card(summary);
            // The card has to belong to the cards area, so that hiding the area hides the card
            // with it.
            fresh->setParent(m_cards);
            kept.insert(summary.id, {summary, fresh});
        }
    }
    // What is left here has gone from the store or was replaced. Such a card is hidden at once,
    // since deleteLater() waits for the event loop. It is not deleted directly because this call
    // may come from a button inside that very card.
    for (const auto &[summary, widget] : std::as_const(m_made)) {
        widget->hide();
        widget->deleteLater();
    }
    m_made = kept;
    QSet<QWidget *> showing;
    for (const ShowSummary &summary : shown) {
        // value() gives a null widget for an unknown id. Together with the set, the test puts each
        // card into the grid at most once.
        QWidget *widget = m_made.value(summary.id).second;
        if (!widget || showing.contains(widget))
            continue;
        showing.insert(widget);
        // The grid was emptied above, so the cards take the order of the filtered list.
        m_grid->addWidget(widget);
    }
    // Only the cards that come or go change, so the keyboard focus stays on a card that stays.
    for (const auto &[summary, widget] : std::as_const(m_made))
        widget->setVisible(showing.contains(widget));
    m_cards->setVisible(!shown.isEmpty());
    Shade::refresh(this);
}

// Replaces the picture listSymbol() made. A pixmap keeps the colour it was drawn in, so this has
// to run again after each change of palette.
void ShowList::paintDoneSymbol()
{
    // In the green of the text beside it, in either scheme.
    const QColor green = Theme::color(Theme::SystemColor::green, palette());
    m_doneSymbol->setPixmap(Icons::icon(QStringLiteral("checkmark.circle"), green).pixmap(14, 14));
}

QString ShowList::edited(const QDateTime &updatedAt)
{
    // The stored time is turned into local time first. In the skeleton, "j" leaves the choice
    // between a 12-hour and a 24-hour clock to the locale.
    return QStringLiteral("Edited ") + Format::skeleton(updatedAt.toLocalTime(), "yMMMdjmm");
}

QString ShowList::slideCount(qint64 count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" slide") : QStringLiteral(" slides"));
}

void ShowList::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    // Change events can arrive while the constructor is still running, before the fields exist.
    // decksSection() makes m_doneSymbol before m_search, so testing m_search covers both; keep
    // that order.
    if (Shade::isPaletteChange(event) && m_search) {
        fitSearchToPage(m_search, palette());
        paintDoneSymbol();
        Shade::refresh(this);
    }
}
