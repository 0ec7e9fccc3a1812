/*
 * Builds a scrolling strip of formatting controls and keeps them in step with the active cell.
 * Control runs in a loop: a click or Return calls a store operation, the store's change signals
 * run refresh(), and refresh() reads the active cell's format and sets the tools, pickers and
 * fields from it. The size and currency fields also remember what they were last written for, so
 * that text being typed survives unrelated refreshes. The build functions must have run before the
 * first refresh(), which finds tools by object name and uses them unchecked.
 */
#include "sheets/SheetToolbar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionToolButton>

#include "sheets/SheetChartStore.h"
#include "sheets/SheetColorButton.h"
#include "sheets/SheetCurrencies.h"
#include "sheets/SheetGeometry.h"
#include "sheets/SheetToolbarMenus.h"
#include "sheets/SheetWorkbook.h"
#include "viewkit/Icons.h"
#include "viewkit/Theme.h"

namespace {

// Spaces and tabs off both ends.
QString trimmedText(const QString &text)
{
    // The two ends close in on each other and never cross, so a text of one space and one tab ends
    // with both at 2 and gives an empty string.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text.at(start) == u' ' || text.at(start) == u'\t'))
        ++start;
    while (end > start && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
        --end;
    return text.mid(start, end - start);
}

// An unset flag counts as off, so a cell without a format lights none of the style tools.
bool flagOn(const std::optional<bool> &flag)
{
    return flag.value_or(false);
}

} // namespace

// ---- SheetTool ----

SheetTool::SheetTool(QWidget *parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setMinimumSize(22, 20);
    setIconSize(QSize(14, 14));
    // Reached with the Tab key but not focused by a click, so pressing a tool does not take the
    // keyboard from the widget that has it.
    setFocusPolicy(Qt::TabFocus);
}

// refresh() calls this for its tools on every store change, so a repaint is asked for only when
// the state really flips. The accessible description is written before that early return.
void SheetTool::setOn(bool on)
{
    setAccessibleDescription(on ? QStringLiteral("selected") : QString());
    if (m_on == on)
        return;
    m_on = on;
    update();
}

void SheetTool::paintEvent(QPaintEvent *event)
{
    // The painter lives inside this block so that it has ended before the base class opens its own
    // on the same widget. The tint goes down first, and the icon or text is painted over it.
    if (m_on) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor lit = palette().color(QPalette::Highlight);
        lit.setAlphaF(0.2f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(lit);
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
    }
    QToolButton::paintEvent(event);
}

// ---- SheetToolbar ----

SheetToolbar::SheetToolbar(SheetWorkbook &model, QWidget *parent) : QFrame(parent), m_model(model)
{
    setObjectName(QStringLiteral("formatToolbar"));
    setAccessibleName(QStringLiteral("Formatting"));
    auto *outer = new QHBoxLayout(this);
    // The one pixel on each side leaves room for the outline drawn in paintEvent(); fitHeight()
    // subtracts the same two pixels from the width.
    outer->setContentsMargins(1, 1, 1, 1);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the strip grow to the full width when there is room; once the toolbar is narrower than
    // the strip's minimum, the strip keeps that minimum and scrolls.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    auto *strip = new QWidget(scroll);
    strip->setAutoFillBackground(false);
    m_row = new QHBoxLayout(strip);
    m_row->setContentsMargins(4, 4, 4, 4);
    m_row->setSpacing(2);
    // Each builder appends to the end of m_row, so the order of these calls is the order on
    // screen.
    buildHistory();
    addDivider();
    buildFont();
    addDivider();
    buildStyles();
    addDivider();
    buildAlignment();
    addDivider();
    buildNumbers();
    addDivider();
    buildStructure();
    addDivider();
    buildData();
    // Takes up the spare width, which keeps the controls packed at the left of a wide toolbar.
    m_row->addStretch(1);
    // The scroll area takes ownership of the strip here, and fitHeight() gets it back through
    // m_scroll, so both this call and the assignment of m_scroll must come before fitHeight().
    scroll->setWidget(strip);
    outer->addWidget(scroll);
    m_scroll = scroll;
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    fitHeight();

    // The braced list has to deduce a single pointer type, so a signal added here needs the same
    // signature as the others.
    for (const auto changed : {&SheetWorkbook::metaChanged, &SheetWorkbook::activeIdChanged, &SheetWorkbook::anchorChanged,
                               &SheetWorkbook::rawActiveChanged, &SheetWorkbook::versionChanged,
                               &SheetWorkbook::painterChanged, &SheetWorkbook::historyChanged})
        connect(&model, changed, this, &SheetToolbar::refresh);
    // Brings the controls in line with the state the store already has, since the connections only
    // report later changes.
    refresh();
}

// Makes one tool, wires its click and appends it to the row. The name becomes the object name by
// which tool() finds it again, so it must be unique among the tools. An empty symbol leaves the
// icon out, and an empty tip is for tools whose tip refresh() writes.
SheetTool *SheetToolbar::addTool(const QString &name, const QString &symbol, const QString &tip,
                                 std::function<void()> action)
{
    auto *tool = new SheetTool(this);
    tool->setObjectName(name);
    if (!symbol.isEmpty())
        Icons::apply(tool, symbol);
    tool->setToolTip(tip);
    tool->setAccessibleName(tip);
    tool->setFixedSize(22, 20);
    connect(tool, &QToolButton::clicked, this, std::move(action));
    m_row->addWidget(tool);
    return tool;
}

// Reuses addTool() without a symbol and then puts text where the icon would be. The final width is
// measured last, because it depends on both the text and the font.
SheetTool *SheetToolbar::addTextTool(const QString &name, const QString &text, const QString &tip,
                                     std::function<void()> action)
{
    SheetTool *tool = addTool(name, QString(), tip, std::move(action));
    tool->setText(text);
    QFont mono = Theme::monospaced(Theme::TextStyle::body);
    // Scales the theme's body size by 11/13, so a body of 13 points gives 11 and other body sizes
    // shrink in proportion.
    mono.setPointSizeF(mono.pointSizeF() * 11.0 / 13.0);
    tool->setFont(mono);
    // At least 22 wide, and never narrower than its text.
    tool->setFixedSize(std::max(22, tool->sizeHint().width()), 20);
    return tool;
}

void SheetToolbar::addDivider()
{
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(18);
    QPalette colors = line->palette();
    // A plain frame line is drawn in the WindowText colour, so the separator colour is put into
    // that role of the line's own palette.
    colors.setColor(QPalette::WindowText, Theme::separator(colors));
    line->setPalette(colors);
    m_row->addSpacing(3);
    m_row->addWidget(line);
    m_row->addSpacing(3);
}

void SheetToolbar::buildHistory()
{
    // Started and left running; the store reports through its own state.
    addTool(QStringLiteral("undo"), QStringLiteral("arrow.uturn.backward"), QStringLiteral("Undo (Ctrl+Z)"), [this] {
        QCoro::Task<> running = m_model.history(true);
        Q_UNUSED(running);
    });
    addTool(QStringLiteral("redo"), QStringLiteral("arrow.uturn.forward"), QStringLiteral("Redo (Ctrl+Shift+Z)"), [this] {
        QCoro::Task<> running = m_model.history(false);
        Q_UNUSED(running);
    });
    addTool(QStringLiteral("painter"), QStringLiteral("paintbrush"), QStringLiteral("Format painter"),
            [this] { m_model.togglePainter(); });
    addTool(QStringLiteral("clearFormat"), QStringLiteral("eraser"), QStringLiteral("Clear formatting (Ctrl+\\)"),
            [this] { m_model.formatSelection(SheetWorkbook::clearing()); });
}

void SheetToolbar::buildFont()
{
    m_font = SheetToolbarMenus::fontPicker(m_model, this);
    m_row->addWidget(m_font);
    m_size = new QLineEdit(this);
    m_size->setObjectName(QStringLiteral("fontSize"));
    m_size->setFixedWidth(34);
    m_size->setAccessibleName(QStringLiteral("Font size"));
    m_size->setToolTip(QStringLiteral("Font size"));
    m_size->setAlignment(Qt::AlignCenter);
    // Only Return sends a typed size; leaving the field any other way changes nothing in the
    // store.
    connect(m_size, &QLineEdit::returnPressed, this, &SheetToolbar::applySize);
    auto *presets = new QToolButton(this);
    presets->setObjectName(QStringLiteral("sizeMenu"));
    presets->setAutoRaise(true);
    presets->setPopupMode(QToolButton::InstantPopup);
    presets->setToolTip(QStringLiteral("Font size"));
    presets->setAccessibleName(QStringLiteral("Font size"));
    presets->setArrowType(Qt::DownArrow);
    presets->setFixedSize(16, 20);
    auto *menu = new QMenu(presets);
    // The presets go straight to the store without passing through applySize(), as they need no
    // parsing. Each action keeps its own copy of the loop's size.
    for (const int size : {6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 18, 20, 22, 24, 26, 28, 32, 36, 40, 48, 54, 60, 66, 72})
        menu->addAction(QString::number(size), this, [this, size] { m_model.setSize(size); });
    presets->setMenu(menu);
    auto *pair = new QHBoxLayout;
    pair->setSpacing(0);
    pair->addWidget(m_size);
    pair->addWidget(presets);
    m_row->addLayout(pair);
}

void SheetToolbar::buildStyles()
{
    using Style = SheetWorkbook::TextStyle;
    // Makes a click handler with the style copied into it, because the handler runs long after
    // this function has returned.
    const auto toggle = [this](Style style) { return [this, style] { m_model.toggle(style); }; };
    addTool(QStringLiteral("bold"), QStringLiteral("bold"), QStringLiteral("Bold (Ctrl+B)"), toggle(Style::bold));
    addTool(QStringLiteral("italic"), QStringLiteral("italic"), QStringLiteral("Italic (Ctrl+I)"), toggle(Style::italic));
    addTool(QStringLiteral("underline"), QStringLiteral("underline"), QStringLiteral("Underline (Ctrl+U)"),
            toggle(Style::underline));
    addTool(QStringLiteral("strike"), QStringLiteral("strikethrough"), QStringLiteral("Strikethrough (Ctrl+5)"),
            toggle(Style::strike));

    m_fontColor = new SheetColorButton(QStringLiteral("Font colour"), QStringLiteral("character"),
                                       QStringLiteral("Automatic"), this);
    m_fontColor->setObjectName(QStringLiteral("fontColor"));
    // The change is given as a function that touches only the colour, so the other settings of the
    // format stay as they are. An empty optional unsets the colour.
    connect(m_fontColor, &SheetColorButton::picked, this, [this](const std::optional<QString> &color) {
        m_model.setFormat([color](SheetFormat &format) { format.color = color; });
    });
    m_fillColor = new SheetColorButton(QStringLiteral("Fill colour"), QStringLiteral("drop.fill"),
                                       QStringLiteral("No fill"), this);
    m_fillColor->setObjectName(QStringLiteral("fillColor"));
    connect(m_fillColor, &SheetColorButton::picked, this, [this](const std::optional<QString> &color) {
        m_model.setFormat([color](SheetFormat &format) { format.fill = color; });
    });
    m_row->addWidget(m_fontColor);
    m_row->addWidget(m_fillColor);
    auto *borders = menuButton(QStringLiteral("borders"), QStringLiteral("Borders"),
                               SheetToolbarMenus::bordersMenu(m_model, this));
    Icons::apply(borders, QStringLiteral("squareshape.split.3x3"));
    borders->setFixedSize(34, 20);
}

// Appends a button that opens its menu at once when pressed. QToolButton::setMenu() does not take
// ownership, so the menu's lifetime has to be settled by whoever made it.
QToolButton *SheetToolbar::menuButton(const QString &name, const QString &tip, QMenu *menu)
{
    auto *button = new QToolButton(this);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setMenu(menu);
    m_row->addWidget(button);
    return button;
}

void SheetToolbar::buildStructure()
{
    // This array, the menus and the object names run in parallel and are read with one index, so a
    // further menu needs an entry at the same place in all three and a higher loop bound.
    const std::pair<const char *, const char *> menus[] = {
        {"Merge", "Merge cells"}, {"Freeze", "Freeze rows and columns"}, {"Rows & columns", "Insert or delete rows and columns"}};
    QMenu *contents[] = {SheetToolbarMenus::mergeMenu(m_model, this), SheetToolbarMenus::freezeMenu(m_model, this),
                         SheetToolbarMenus::rowsAndColumnsMenu(m_model, this)};
    const QString names[] = {QStringLiteral("mergeMenu"), QStringLiteral("freezeMenu"), QStringLiteral("rowsMenu")};
    for (int i = 0; i < 3; ++i) {
        QToolButton *button = menuButton(names[i], QString::fromUtf8(menus[i].second), contents[i]);
        // "&" would mark a mnemonic.
        button->setText(QString::fromUtf8(menus[i].first).replace(u'&', QStringLiteral("&&")));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // Measured only after the text and the text-only style are set, since both decide the size
        // hint.
        button->setFixedSize(button->sizeHint());
    }
}

void SheetToolbar::buildAlignment()
{
    struct Row {
        const char *key;
        const char *tip;
        const char *symbol;
        bool vertical;
    };
    // A key serves twice: it is the value handed to setAlign() and the tail of the object name, as
    // in "align-left" or "valign-top". refresh() spells out the same keys to find these tools, so
    // the two lists must agree.
    static constexpr Row rows[] = {
        {"left", "Align left", "text.alignleft", false},
        {"center", "Align centre", "text.aligncenter", false},
        {"right", "Align right", "text.alignright", false},
        {"top", "Align to top", "arrow.up.to.line", true},
        {"middle", "Align to middle", "arrow.up.and.down", true},
        {"bottom", "Align to bottom", "arrow.down.to.line", true},
    };
    for (const Row &row : rows) {
        const QString key = QString::fromLatin1(row.key);
        addTool((row.vertical ? QStringLiteral("valign-") : QStringLiteral("align-")) + key,
                QString::fromLatin1(row.symbol), QString::fromLatin1(row.tip),
                [this, key, vertical = row.vertical] { setAlign(key, vertical); });
    }
    m_wrap = new QComboBox(this);
    m_wrap->setObjectName(QStringLiteral("wrapping"));
    m_wrap->setFixedWidth(90);
    m_wrap->setToolTip(QStringLiteral("Text wrapping"));
    m_wrap->setAccessibleName(QStringLiteral("Text wrapping"));
    // The item data is the value stored in the format, and empty data stands for unset. A cell
    // with no wrap setting therefore shows as "Overflow", and choosing "Overflow" removes the
    // setting.
    m_wrap->addItem(QStringLiteral("Overflow"), QString());
    m_wrap->addItem(QStringLiteral("Wrap"), QStringLiteral("wrap"));
    m_wrap->addItem(QStringLiteral("Clip"), QStringLiteral("clip"));
    // activated is emitted only when the user picks an item, not when refresh() calls
    // setCurrentIndex(), so showing a cell's setting does not write it back to the store.
    connect(m_wrap, &QComboBox::activated, this, [this](int index) {
        const QString key = m_wrap->itemData(index).toString();
        const std::optional<QString> value = key.isEmpty() ? std::nullopt : std::optional(key);
        m_model.setFormat([value](SheetFormat &format) { format.wrap = value; });
    });
    m_row->addWidget(m_wrap);
    addTool(QStringLiteral("indentLess"), QStringLiteral("decrease.indent"), QStringLiteral("Decrease indent"),
            [this] { m_model.indent(-1); });
    addTool(QStringLiteral("indentMore"), QStringLiteral("increase.indent"), QStringLiteral("Increase indent"),
            [this] { m_model.indent(1); });
}

void SheetToolbar::buildNumbers()
{
    m_numberType = new QComboBox(this);
    m_numberType->setObjectName(QStringLiteral("numberFormat"));
    m_numberType->setFixedWidth(120);
    m_numberType->setToolTip(QStringLiteral("Number format"));
    m_numberType->setAccessibleName(QStringLiteral("Number format"));
    // The first entry has an empty key, which the handler below turns into an unset type;
    // refresh() falls back to the same entry for a type it does not find.
    const std::pair<const char *, const char *> types[] = {
        {"", "General"},       {"number", "Number"},         {"currency", "Currency"}, {"accounting", "Accounting"},
        {"percent", "Percent"}, {"scientific", "Scientific"}, {"date", "Date"},         {"time", "Time"},
        {"datetime", "Date and time"}, {"text", "Plain text"},
    };
    for (const auto &[key, label] : types)
        m_numberType->addItem(QString::fromLatin1(label), QString::fromLatin1(key));
    connect(m_numberType, &QComboBox::activated, this, [this](int index) {
        const QString key = m_numberType->itemData(index).toString();
        m_model.setNumberType(key.isEmpty() ? std::nullopt : std::optional(key));
    });
    m_row->addWidget(m_numberType);
    m_currency = new QLineEdit(this);
    m_currency->setObjectName(QStringLiteral("currencyCode"));
    m_currency->setFixedWidth(46);
    m_currency->setFont(Theme::monospaced(Theme::TextStyle::body));
    m_currency->setToolTip(QStringLiteral("Currency code"));
    m_currency->setAccessibleName(QStringLiteral("Currency code"));
    connect(m_currency, &QLineEdit::returnPressed, this, &SheetToolbar::applyCurrency);
    m_row->addWidget(m_currency);
    // refresh() does not light this tool; the percent type shows in the number format picker
    // instead.
    addTextTool(QStringLiteral("percent"), QStringLiteral("%"), QStringLiteral("Format as percent"),
                [this] { m_model.setNumberType(QStringLiteral("percent")); });
    addTextTool(QStringLiteral("thousands"), QStringLiteral(","), QStringLiteral("Thousands separator"),
                [this] { m_model.toggleThousands(); });
    addTextTool(QStringLiteral("decimalsLess"), QStringLiteral(".0←"), QStringLiteral("Fewer decimal places"),
                [this] { m_model.stepDecimals(-1); });
    addTextTool(QStringLiteral("decimalsMore"), QStringLiteral(".00→"), QStringLiteral("More decimal places"),
                [this] { m_model.stepDecimals(1); });
}

void SheetToolbar::buildData()
{
    addTool(QStringLiteral("sortAsc"), QStringLiteral("arrow.up.arrow.down"), QStringLiteral("Sort A to Z"),
            [this] { m_model.quickSort(false); });
    addTool(QStringLiteral("sortDesc"), QStringLiteral("arrow.down.arrow.up"), QStringLiteral("Sort Z to A"),
            [this] { m_model.quickSort(true); });
    // Created without a tip because refresh() writes one that fits whether the sheet has a filter.
    addTool(QStringLiteral("filter"), QStringLiteral("line.3.horizontal.decrease.circle"), QString(),
            [this] { m_model.toggleFilter(); });
    // The toolbar only announces the wish for the panel; opening it is left to whatever is
    // connected to the signal.
    addTool(QStringLiteral("findReplace"), QStringLiteral("magnifyingglass"), QStringLiteral("Find and replace (Ctrl+H)"),
            [this] { Q_EMIT panelRequested(SheetPanel::replace); });
    addTool(QStringLiteral("note"), QStringLiteral("note.text"), QString(),
            [this] { Q_EMIT gridRequested(SheetGridRequest::note); });
    addDivider();
    m_insertChart = new QPushButton(QStringLiteral("Insert chart"), this);
    m_insertChart->setObjectName(QStringLiteral("insertChart"));
    Icons::apply(m_insertChart, QStringLiteral("chart.bar"));
    // The small control size: the toolbar's height and a smaller text.
    m_insertChart->setFont(Theme::font(Theme::TextStyle::subheadline));
    m_insertChart->setIconSize(QSize(14, 14));
    m_insertChart->setFixedHeight(22);
    // Like the tools, a click leaves the keyboard with the grid.
    m_insertChart->setFocusPolicy(Qt::TabFocus);
    // Stays hidden until setCharts() is given a store.
    m_insertChart->hide();
    connect(m_insertChart, &QPushButton::clicked, this, [this] {
        if (!m_charts)
            return;
        // Started and left running; a failure shows as the chart store's error.
        QCoro::Task<> inserting = m_charts->insert();
        Q_UNUSED(inserting);
    });
    m_row->addWidget(m_insertChart);
}

// Null is allowed and hides the button again. Showing or hiding it changes the strip's minimum
// width, which can bring the scroll bar up or take it away, so the height is worked out anew.
void SheetToolbar::setCharts(SheetChartStore *charts)
{
    m_charts = charts;
    m_insertChart->setVisible(charts != nullptr);
    fitHeight();
}

// The two directions behave differently: a vertical key is simply set, while a horizontal one
// works as a switch.
void SheetToolbar::setAlign(const QString &key, bool vertical)
{
    if (vertical) {
        // "middle" is where an unset alignment sits, so it is stored as unset.
        const std::optional<QString> value = key == QLatin1StringView("middle") ? std::nullopt : std::optional(key);
        m_model.setFormat([value](SheetFormat &format) { format.valign = value; });
        return;
    }
    // Pressing the lit alignment again goes back to the default.
    const bool lit = activeFormat().align == key;
    // The active cell alone decides which way the switch goes. If it is aligned "right", pressing
    // "right" stores unset and pressing "left" stores "left"; an unset alignment equals no key, so
    // a first press always sets.
    const std::optional<QString> value = lit ? std::nullopt : std::optional(key);
    m_model.setFormat([value](SheetFormat &format) { format.align = value; });
}

// Takes " 12 " as 12, while "12.5", "abc" and an empty field fail to parse and the field goes back
// to the active cell's size, or 13 where none is set. A number too large for 64 bits also fails to
// parse and is put back.
void SheetToolbar::applySize()
{
    bool ok = false;
    const QString typed = trimmedText(m_size->text());
    const qint64 size = typed.toLongLong(&ok);
    // The store reports a size out of range; what is no whole number is put back quietly.
    if (ok && !typed.isEmpty() && !typed.contains(u' '))
        m_model.setSize(size);
    else
        m_size->setText(QString::number(activeFormat().size.value_or(13)));
}

// Runs on Return in the currency field. Typing " usd " gives USD, which is stored only if it has
// the three-letter form and is in the list of known codes; otherwise the store gets an error text
// and the field returns to its former value.
void SheetToolbar::applyCurrency()
{
    const QString code = m_currency->text().trimmed().toUpper();
    const std::optional<QString> stored = activeFormat().currency;
    // A cell without a code shows the default; typing the default stores it.
    if (code == stored)
        return;
    // Static, so the pattern is compiled once and not on every Return.
    static const QRegularExpression threeLetters(QStringLiteral("^[A-Z]{3}$"));
    if (!threeLetters.match(code).hasMatch() || !SheetCurrencies::codes().contains(code)) {
        // An empty field has no code to quote, so the message then begins with "That".
        m_model.setError((code.isEmpty() ? QStringLiteral("That") : code)
                         + QStringLiteral(" is not a currency code. Use one such as USD, EUR or INR."));
        // Puts back the cell's own code, or the organisation's where the cell has none, which is
        // the same fallback refresh() uses.
        m_currency->setText(stored.value_or(m_model.orgCurrency()));
        return;
    }
    m_model.setFormat([code](SheetFormat &format) { format.currency = code; });
}

// Gives null for an unknown name, and for a child that is not a SheetTool, such as "sizeMenu" or
// "borders". refresh() does not test for null, so a tool renamed where it is built must be renamed
// there too.
SheetTool *SheetToolbar::tool(const QString &name) const
{
    return findChild<SheetTool *>(name);
}

// A missing cell and a cell without a format both give a default SheetFormat, so callers need not
// tell them apart. The result is a copy; changes go through the store's setFormat().
SheetFormat SheetToolbar::activeFormat() const
{
    const SheetPos active = m_model.active();
    const std::optional<SheetCell> cell = m_model.cell(m_model.sheet().id, active.r, active.c);
    return cell && cell->format ? *cell->format : SheetFormat();
}

// Turns a stored fill into what the colour button can show. An unset fill or one like "#ffcc00"
// comes back unchanged, and anything else is looked up as a name in the fills table; a name not
// found there gives no colour.
std::optional<QString> SheetToolbar::fillColor(const SheetFormat &format)
{
    if (!format.fill || format.fill->startsWith(u'#'))
        return format.fill;
    const auto found = SheetGeometry::fills().constFind(*format.fill);
    return found == SheetGeometry::fills().cend() ? std::nullopt : std::optional<QString>(*found);
}

// For the three listed types an unset flag counts as on, so "number" with no flag gives true. Any
// other type gives false, even "percent" with the flag set.
bool SheetToolbar::thousandsOn(const SheetFormat &format)
{
    static const QStringList types {QStringLiteral("number"), QStringLiteral("currency"), QStringLiteral("accounting")};
    return format.type && types.contains(*format.type) && format.thousands.value_or(true);
}

// Rereads the whole state on each connected signal instead of working out what changed, so it does
// not matter which signal came or how many came for one edit.
void SheetToolbar::refresh()
{
    const SheetFormat format = activeFormat();
    tool(QStringLiteral("undo"))->setEnabled(!m_model.undoStack().isEmpty());
    tool(QStringLiteral("redo"))->setEnabled(!m_model.redoStack().isEmpty());
    const bool armed = m_model.painter().has_value();
    SheetTool *painter = tool(QStringLiteral("painter"));
    painter->setOn(armed);
    painter->setToolTip(armed ? QStringLiteral("Format painter: select cells to paint (Escape cancels)")
                              : QStringLiteral("Format painter"));
    painter->setAccessibleName(painter->toolTip());

    const SheetPos active = m_model.active();
    // The field is rewritten only when another cell becomes active or the cell's size changes.
    // Someone who has typed "1" on the way to "18" keeps it when an unrelated change triggers a
    // refresh.
    if (m_sizeFor != active || m_sizeShown != format.size) {
        m_sizeFor = active;
        m_sizeShown = format.size;
        m_size->setText(QString::number(format.size.value_or(13)));
    }
    tool(QStringLiteral("bold"))->setOn(flagOn(format.bold));
    tool(QStringLiteral("italic"))->setOn(flagOn(format.italic));
    tool(QStringLiteral("underline"))->setOn(flagOn(format.underline));
    tool(QStringLiteral("strike"))->setOn(flagOn(format.strike));
    m_fontColor->setValue(format.color);
    m_fillColor->setValue(fillColor(format));
    // An unset horizontal alignment matches none of the three keys, so all three tools go dark.
    for (const char *key : {"left", "center", "right"})
        tool(QStringLiteral("align-") + QLatin1StringView(key))->setOn(format.align == QLatin1StringView(key));
    // Unset lights "middle", the counterpart of setAlign(), which stores "middle" as unset.
    const QString valign = format.valign.value_or(QStringLiteral("middle"));
    for (const char *key : {"top", "middle", "bottom"})
        tool(QStringLiteral("valign-") + QLatin1StringView(key))->setOn(valign == QLatin1StringView(key));
    tool(QStringLiteral("thousands"))->setOn(thousandsOn(format));
    // findData() gives -1 for a value the picker does not list, and the lower bound turns that
    // into the first entry. A wrap of "clip" finds index 2, while an unset wrap finds the empty
    // data at index 0.
    m_font->setCurrentIndex(std::max(0, m_font->findData(format.font.value_or(QString()))));
    m_wrap->setCurrentIndex(std::max(0, m_wrap->findData(format.wrap.value_or(QString()))));
    m_numberType->setCurrentIndex(std::max(0, m_numberType->findData(format.type.value_or(QString()))));
    const bool money = format.type == QLatin1StringView("currency") || format.type == QLatin1StringView("accounting");
    // Rewritten when the field comes up and when the active cell moves.
    if (money && (m_currency->isHidden() || m_currencyFor != active))
        m_currency->setText(format.currency.value_or(m_model.orgCurrency()));
    // Noted for cells without a currency as well, and only after the test above, which needs the
    // previous cell.
    m_currencyFor = active;
    // Has to follow the test above, which tells from the hidden state that the field is just
    // coming up. isHidden() looks at the field's own state, so a toolbar that is itself out of
    // sight does not count as a hidden field.
    m_currency->setVisible(money);

    const bool filtered = m_model.sheet().filter.has_value();
    SheetTool *filter = tool(QStringLiteral("filter"));
    filter->setOn(filtered);
    filter->setToolTip(filtered ? QStringLiteral("Turn off the filter") : QStringLiteral("Create a filter"));
    filter->setAccessibleName(filter->toolTip());
    // The cell is read again because activeFormat() hands back only its format, and the note
    // belongs to the cell.
    const std::optional<SheetCell> cell = m_model.cell(m_model.sheet().id, active.r, active.c);
    SheetTool *note = tool(QStringLiteral("note"));
    note->setToolTip(cell && cell->note ? QStringLiteral("Edit note (Shift+F2)") : QStringLiteral("Insert note (Shift+F2)"));
    note->setAccessibleName(note->toolTip());
}

void SheetToolbar::fitHeight()
{
    // As high as the controls, and the scroll bar's height more while it shows.
    const QWidget *strip = m_scroll->widget();
    // The width inside the two one-pixel margins of the outer layout.
    const int inner = width() - 2;
    // Compares widths instead of asking whether the bar is visible, since the scroll area may not
    // have updated it yet. With a strip that needs 900 and a toolbar 800 wide, 900 exceeds 798 and
    // the bar's height is added.
    const int bar = strip->minimumSizeHint().width() > inner ? m_scroll->horizontalScrollBar()->sizeHint().height() : 0;
    m_scroll->setFixedHeight(strip->sizeHint().height() + bar);
}

// A new width can make the scroll bar necessary or needless. Fixing the height may cause another
// resize, but as the width is then the same, the result is too and it settles.
void SheetToolbar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    fitHeight();
}

void SheetToolbar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor stroke = palette().color(QPalette::WindowText);
    stroke.setAlphaF(0.12f);
    painter.setPen(QPen(stroke, 1));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen is centred on its path, so the half-pixel inset puts the line on whole
    // pixels inside the widget: a width of 300 is drawn from 0.5 to 299.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}
