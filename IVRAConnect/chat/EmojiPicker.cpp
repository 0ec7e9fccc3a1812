// EmojiPicker: the built-in table, the search, the recent list and the pop-up around the grid.
#include "chat/EmojiPicker.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QSettings>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStringView>
#include <algorithm>

#include "service/Blanks.h"
#include "session/AppSettings.h"
#include "viewkit/PopupPlacement.h"
#include "viewkit/SearchField.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

// Turns the compiled-in strings below into categories once, filters them by the search text and
// shows the outcome in a grid, or in a label when nothing matches. Construction, each edit of the
// search text and each showing asked for by the program end in refresh(), which reads the recent
// list, builds the sections and hands them to the grid. A choice travels the other way: the grid's
// signal reaches pick(), which stores the emoji and then announces it. The widget can also sit
// inside another one; Escape and the hairline border act only once popUp() has made it a pop-up
// window.
struct CategoryRows {
    const char16_t *name;
    const char16_t *rows;
};

// Each category's rows, separated by "|": the emoji, one space, then its words.
const CategoryRows emojiData[] = {
    {u"Smileys",
     u"😀 grin happy smile|😃 smile happy|😄 laugh smile|😁 grin beam|😆 laugh|😅 sweat relief|🤣 rofl laugh|😂 joy tears laugh|"
     u"🙂 smile slight|😉 wink|😊 blush smile|😇 angel innocent|🥰 love hearts|😍 heart eyes love|🤩 star struck wow|😘 kiss|"
     u"😋 yum tasty|😛 tongue|😜 wink tongue crazy|🤪 zany crazy|🤗 hug|🤭 oops giggle|🤫 shh quiet|🤔 think hmm|"
     u"🤐 zip quiet|😐 neutral|😑 expressionless|😶 speechless|😏 smirk|🙄 eye roll|😬 grimace awkward|😌 relieved calm|"
     u"😔 pensive sad|😪 sleepy|😴 sleep tired|😷 mask sick|🤒 sick fever|🤧 sneeze cold|🥵 hot|🥶 cold freezing|"
     u"😵 dizzy|🤯 mind blown|🥳 party celebrate|😎 cool sunglasses|🤓 nerd|🧐 monocle curious|😕 confused|😟 worried|"
     u"🙁 frown sad|😮 wow surprised|😲 astonished shocked|🥺 pleading please|😢 cry sad|😭 sob crying|😱 scream fear|😩 weary tired|"
     u"😤 huff triumph|😡 angry rage|🤬 swear angry|😈 devil|💀 skull dead|💩 poop|🤡 clown|👻 ghost|"
     u"👽 alien|🤖 robot"},
    {u"People",
     u"👍 thumbs up yes like ok|👎 thumbs down no dislike|👌 ok perfect|✌\uFE0F peace victory|🤞 fingers crossed luck|🤟 love you|🤘 rock|🤙 call me|"
     u"👈 left point|👉 right point|👆 up point|👇 down point|☝\uFE0F point up|✋ hand stop|👋 wave hello hi bye|👏 clap applause|"
     u"🙌 raise hands hooray|👐 open hands|🤲 palms|🤝 handshake deal|🙏 pray thanks please|✍\uFE0F write|💪 strong muscle|🧠 brain smart|"
     u"👀 eyes look|👂 ear listen|🫡 salute|🤷 shrug|🤦 facepalm|🙋 raise hand|🙇 bow sorry|🙆 ok yes|"
     u"🙅 no|🧑\u200D💻 developer coder laptop|🧑\u200D🤝\u200D🧑 people together|👶 baby|🧑 person"},
    {u"Nature & food",
     u"🐶 dog|🐱 cat|🐭 mouse|🦊 fox|🐻 bear|🐼 panda|🐨 koala|🐯 tiger|"
     u"🦁 lion|🐮 cow|🐷 pig|🐸 frog|🐵 monkey|🐔 chicken|🐧 penguin|🐦 bird|"
     u"🦄 unicorn|🐝 bee|🦋 butterfly|🐢 turtle slow|🐙 octopus|🐬 dolphin|🌸 flower blossom|🌹 rose|"
     u"🌻 sunflower|🌲 tree|🌵 cactus|🍀 clover luck|🍁 leaf autumn|🌈 rainbow|☀\uFE0F sun sunny|🌙 moon night|"
     u"⭐ star|⚡ lightning fast|🔥 fire hot lit|❄\uFE0F snow cold|🌊 wave ocean|☕ coffee|🍵 tea|🍺 beer|"
     u"🍷 wine|🥂 cheers toast|🍕 pizza|🍔 burger|🍟 fries|🌮 taco|🍣 sushi|🍜 noodles ramen|"
     u"🍩 donut|🍪 cookie|🎂 cake birthday|🍰 cake|🍫 chocolate|🍎 apple|🍌 banana|🍉 watermelon|"
     u"🍓 strawberry|🥑 avocado|🌶\uFE0F chili spicy|🍿 popcorn"},
    {u"Activities & objects",
     u"🎉 party tada celebrate|🎊 confetti|🎈 balloon|🎁 gift present|🏆 trophy win|🥇 gold first medal|🏅 medal|⚽ football soccer|"
     u"🏀 basketball|🏏 cricket|🎾 tennis|🎮 game|🎯 target goal bullseye|🎲 dice|🎵 music note|🎧 headphones|"
     u"🎤 mic sing|🎬 movie film|📷 camera photo|💻 laptop computer|🖥\uFE0F desktop|⌨\uFE0F keyboard|📱 phone mobile|📞 call phone|"
     u"📧 email|✉\uFE0F envelope mail|📅 calendar date|⏰ alarm clock|⌛ hourglass time|📌 pin|📎 paperclip attach|✂\uFE0F scissors|"
     u"📝 memo note|📄 document page|📁 folder|📊 chart bar|📈 chart up growth|📉 chart down|💡 idea bulb|🔍 search|"
     u"🔒 lock|🔑 key|🛠\uFE0F tools|⚙\uFE0F gear settings|🧪 test|🚀 rocket launch ship|✈\uFE0F plane travel|🚗 car|"
     u"🏠 home house|🏢 office building|💰 money bag|💸 money spend|💳 card|🛒 cart|📦 package box"},
    {u"Symbols",
     u"❤\uFE0F heart love red|🧡 orange heart|💛 yellow heart|💚 green heart|💙 blue heart|💜 purple heart|🖤 black heart|🤍 white heart|"
     u"💔 broken heart|💯 hundred perfect|✅ check done yes|✔\uFE0F check|❌ cross no wrong|⚠\uFE0F warning|🚫 prohibited no|⛔ stop|"
     u"❗ exclamation important|❓ question|💬 speech chat|💭 thought|✨ sparkles new|🌟 glowing star|💥 boom|🔔 bell notification|"
     u"🔕 mute|➕ plus add|➖ minus|➡\uFE0F right arrow|⬅\uFE0F left arrow|⬆\uFE0F up arrow|⬇\uFE0F down arrow|🔄 repeat refresh|"
     u"🆕 new|🆗 ok|🔴 red circle|🟠 orange circle|🟡 yellow circle|🟢 green circle|🔵 blue circle|🟣 purple circle|"
     u"⚫ black circle|⚪ white circle|♻\uFE0F recycle"},
};

} // namespace

// ---- Recent picks -----------------------------------------------------------------------------

QStringList Recent::read(const QSettings &defaults)
{
    // A missing key yields an invalid QVariant, whose toStringList() is an empty list, so a first
    // run needs no case of its own.
    return defaults.value(QLatin1String(key)).toStringList();
}

void Recent::remember(QSettings &defaults, const QString &emoji)
{
    QStringList list = read(defaults);
    // Removing before prepending keeps the emoji from appearing twice: a, b, c becomes b, a, c
    // when b is picked. It also means that picking again from a full list of 16 drops nothing,
    // while a new emoji makes 17 and the cut below loses the oldest.
    list.removeAll(emoji);
    list.prepend(emoji);
    if (list.size() > limit)
        list = list.mid(0, limit);
    defaults.setValue(QLatin1String(key), list);
}

// ---- The table and the search -----------------------------------------------------------------

const QList<EmojiCategory> &EmojiPicker::categories()
{
    // Parsed on the first call and kept for the rest of the run, so the returned reference stays
    // valid and later searches only read the table.
    static const QList<EmojiCategory> parsed = [] {
        QList<EmojiCategory> categories;
        for (const CategoryRows &category : emojiData) {
            EmojiCategory entry {QString::fromUtf16(category.name), {}};
            const QString rows = QString::fromUtf16(category.rows);
            // The literals of one category join into a single string, which is why each source
            // line but the last must end in "|": without it the last emoji of a line and the first
            // of the next would merge into one piece.
            for (const QString &piece : rows.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
                // The first space after the emoji; a leading space belongs to no split.
                const qsizetype space = piece.indexOf(QLatin1Char(' '), 1);
                // "😀 grin happy smile" has its space at index 2, since this emoji takes two UTF-16
                // units: left(2) is the emoji and mid(3) its words. A piece without a space still
                // appears in its category, but no search text can find it.
                if (space < 0)
                    entry.items.append({piece, QString()});
                else
                    entry.items.append({piece.left(space), piece.mid(space + 1)});
            }
            categories.append(entry);
        }
        return categories;
    }();
    return parsed;
}

// Decides both what is matched and whether there is a search at all, so a text of nothing but
// blanks lists the categories. The lower-casing lets search() compare case-sensitively, as long as
// the words in the table stay lower case.
QString EmojiPicker::normalized(const QString &query)
{
    return Blanks::trimmed(query).toLower();
}

QStringList EmojiPicker::search(const QString &query)
{
    // The text is matched as one run anywhere in the words, not word by word: "cat" finds 🐱 and
    // also 🔔 through "notification", while "smile happy" finds 😃 but not 😀, whose words stand in
    // another order. An empty text would match every emoji; sections() handles that case before
    // calling here.
    const QString q = normalized(query);
    QStringList found;
    for (const EmojiCategory &category : categories())
        for (const Emoji &emoji : category.items)
            if (emoji.words.contains(q, Qt::CaseSensitive))
                found.append(emoji.character);
    return found;
}

QList<EmojiPicker::Section> EmojiPicker::sections(const QString &query, const QStringList &recent)
{
    QList<Section> sections;
    if (normalized(query).isEmpty()) {
        // Recent emoji are listed as stored, without a look at the table, and appear again in
        // their own category further down.
        if (!recent.isEmpty())
            sections.append({QStringLiteral("Recently used"), recent});
        for (const EmojiCategory &category : categories()) {
            QStringList emoji;
            for (const Emoji &item : category.items)
                emoji.append(item.character);
            sections.append({category.name, emoji});
        }
        return sections;
    }
    // The raw query goes in because search() normalizes it itself. An empty result adds no
    // section, and refresh() takes the empty list as its cue for the "No emoji match" line.
    const QStringList found = search(query);
    if (!found.isEmpty())
        sections.append({QStringLiteral("Results"), found});
    return sections;
}

// ---- The picker -------------------------------------------------------------------------------

EmojiPicker::EmojiPicker(AppSettings *settings, QWidget *parent) : QFrame(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("emojiPicker"));
    // popUp() uses size() to place the window before it is first shown; the fixed size makes that
    // value final from here on.
    setFixedSize(pickerWidth, pickerHeight);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    m_search = new SearchField(QStringLiteral("Search emoji"), 0, this);
    m_search->setObjectName(QStringLiteral("emojiSearch"));
    m_search->setClearButtonEnabled(false);
    // The handler reads m_content and m_grid, which are assigned further down, so no command may
    // arrive before the constructor is through.
    m_search->setOnCommand([this](SearchField::Command command) {
        switch (command) {
        case SearchField::Command::down:
            // Cell 0 exists only when the grid has cells; after a search without a match, down
            // leaves the focus in the field.
            if (m_content->currentWidget() == m_grid && !m_grid->geometry().cells.isEmpty()) {
                m_grid->setFocus(Qt::TabFocusReason);
                m_grid->setCurrent(0);
            }
            return true;
        case SearchField::Command::escape:
            // Qt::Popup is made of several bits and shares one with Qt::Window, so only the
            // comparison with the whole value tells a pop-up from an ordinary window. Embedded in
            // another widget, the picker leaves Escape unhandled.
            if ((windowFlags() & Qt::Popup) != Qt::Popup)
                return false;
            close();
            return true;
        case SearchField::Command::up:
        case SearchField::Command::enter:
            // Committing the search does nothing.
            return true;
        }
        return false;
    });
    connect(m_search, &QLineEdit::textChanged, this, &EmojiPicker::refresh);

    m_grid = new EmojiGrid(this);
    connect(m_grid, &EmojiGrid::picked, this, &EmojiPicker::pick);
    connect(m_grid, &EmojiGrid::leftTop, this, [this] { m_search->setFocus(Qt::BacktabFocusReason); });

    m_noMatch = new QLabel(this);
    m_noMatch->setObjectName(QStringLiteral("noMatch"));
    // The label repeats what the user typed; as plain text, "<b>" appears as those characters
    // instead of being read as markup.
    m_noMatch->setTextFormat(Qt::PlainText);
    m_noMatch->setWordWrap(true);
    m_noMatch->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_noMatch->setContentsMargins(8, 8, 8, 8);
    m_noMatch->setFont(Theme::font(Theme::TextStyle::callout));
    Shade::set(m_noMatch, Shade::secondary);

    m_content = new QStackedWidget(this);
    m_content->addWidget(m_grid);
    m_content->addWidget(m_noMatch);

    auto *column = new QVBoxLayout(this);
    // The grid's scroll bar runs in the right margin, so eight cells fit beside it.
    column->setContentsMargins(10, 10, 0, 10);
    column->setSpacing(8);
    auto *searchRow = new QHBoxLayout;
    // Gives the search field back the right margin the column leaves out: 300 - 10 - 10 = 280
    // wide.
    searchRow->setContentsMargins(0, 0, 10, 0);
    searchRow->addWidget(m_search);
    column->addLayout(searchRow);
    column->addWidget(m_content, 1);
    setFocusProxy(m_search);
    // Has to come last, as it uses the search field, the label, the stack and the grid.
    refresh();
}

QString EmojiPicker::query() const
{
    return m_search->text();
}

void EmojiPicker::refresh()
{
    const QString typed = m_search->text();
    // m_settings is a QPointer and turns null if the settings object is destroyed first; the
    // picker then works on without recent emoji.
    const QStringList recent = m_settings ? Recent::read(*m_settings->defaults()) : QStringList();
    QList<Section> shown = sections(typed, recent);
    if (shown.isEmpty()) {
        m_noMatch->setText(QStringLiteral("No emoji match \u201C") + typed + QStringLiteral("\u201D."));
        m_content->setCurrentWidget(m_noMatch);
    } else {
        m_content->setCurrentWidget(m_grid);
    }
    // The grid gets the list even when it is empty and hidden, so no cells of an earlier search
    // remain in it for the down command to enter.
    m_grid->setSections(std::move(shown));
}

void EmojiPicker::pick(const QString &emoji)
{
    // Stored before the signal, so a receiver that reads the recent list already finds this emoji
    // there. The grid is not rebuilt here: the cells keep their places, and the new order shows at
    // the next refresh().
    if (m_settings)
        Recent::remember(*m_settings->defaults(), emoji);
    Q_EMIT picked(emoji);
}

QRect EmojiPicker::placement(const QRect &anchor, const QSize &size, const QRect &screen)
{
    return PopupPlacement::below(anchor, size, screen, gap);
}

void EmojiPicker::popUp(QWidget *anchor)
{
    // Changing the flags makes the widget a window of its own and hides it. It must therefore
    // precede move(), whose global position is right only for a window, and show() must follow
    // even if the picker was visible.
    setWindowFlags(Qt::Popup);
    if (anchor) {
        const QRect around(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
        move(placement(around, size(), PopupPlacement::screenArea(around, anchor)).topLeft());
    }
    show();
}

void EmojiPicker::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    // A pop-up has no window frame of its own: a hairline keeps it apart from what lies below.
    if ((windowFlags() & Qt::Popup) == Qt::Popup) {
        QPainter painter(this);
        painter.setPen(Theme::separator(palette()));
        // An outline one pixel wide reaches one pixel past the rectangle's width and height, so
        // 300 by 320 is drawn as 299 by 319 to keep the right and bottom lines inside.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void EmojiPicker::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // A spontaneous show comes from the window system, as when a window is restored; the search in
    // progress is kept then.
    if (event->spontaneous())
        return;
    // Every showing starts with an empty search, the recent picks read afresh.
    m_search->clear();
    // clear() signals a change only when there was text. With a field already empty, this call
    // alone brings in the emoji picked since the last refresh.
    refresh();
    // The counter rises with each showing, so no request repeats the number of the one before.
    m_search->setFocusRequest(++m_focusRequest);
}

void EmojiPicker::keyPressEvent(QKeyEvent *event)
{
    // Qt passes a key on to the parent when the focused child ignores it, so this serves Escape
    // pressed outside the search field, which has its own handler.
    if (event->key() == Qt::Key_Escape && (windowFlags() & Qt::Popup) == Qt::Popup) {
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

void EmojiPicker::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // The hairline reads the palette at each paint; the label's colour was set once in the
    // constructor, hence the refresh here.
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
}
