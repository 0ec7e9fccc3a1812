// ShortcutsSheet: the table of shortcuts and its layout.
#include "shell/ShortcutsSheet.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>

#include "shell/AppCommands.h"
#include "viewkit/Theme.h"

namespace {

// The native form spells the keys as the platform's menus do, such as Ctrl+E.
QString shortcutText(QKeyCombination combination)
{
    return QKeySequence(combination).toString(QKeySequence::NativeText);
}

// Puts the alternatives of one row in a single cell, separated by a space: Up and Down with
// Control read "Ctrl+Up Ctrl+Down".
QString shortcutTexts(std::initializer_list<QKeyCombination> combinations)
{
    QStringList texts;
    for (const QKeyCombination combination : combinations)
        texts << shortcutText(combination);
    return texts.join(QLatin1Char(' '));
}

} // namespace

// Only the chat list row takes its keys from AppCommands. The other rows spell them out here, so a
// shortcut changed where it is registered must be changed here as well.
QList<ShortcutsSheet::Row> ShortcutsSheet::rows()
{
    const auto ctrl = [](Qt::Key key) { return QKeyCombination(Qt::ControlModifier, key); };
    return {
        {QStringLiteral("Search"), shortcutText(ctrl(Qt::Key_E))},
        {QStringLiteral("Chat"), shortcutText(ctrl(Qt::Key_1))},
        {QStringLiteral("Calendar"), shortcutText(ctrl(Qt::Key_2))},
        {QStringLiteral("Calls"), shortcutText(ctrl(Qt::Key_3))},
        {QStringLiteral("New chat"), shortcutText(ctrl(Qt::Key_N))},
        {QStringLiteral("Back"), shortcutText(ctrl(Qt::Key_BracketLeft))},
        {QStringLiteral("Forward"), shortcutText(ctrl(Qt::Key_BracketRight))},
        {QStringLiteral("Show or hide the chat list"), AppCommands::chatListKeys().toString(QKeySequence::NativeText)},
        {QStringLiteral("Previous or next chat"), QStringLiteral("↑ ↓ in the chat list")},
        {QStringLiteral("Send"), shortcutText(QKeyCombination(Qt::Key_Return))},
        {QStringLiteral("New line"), shortcutText(QKeyCombination(Qt::ShiftModifier, Qt::Key_Return))},
        {QStringLiteral("Mention someone"), QStringLiteral("@")},
        {QStringLiteral("First or last message"), shortcutTexts({ctrl(Qt::Key_Up), ctrl(Qt::Key_Down)})},
        {QStringLiteral("Close a panel or menu"), shortcutText(QKeyCombination(Qt::Key_Escape))},
        {QStringLiteral("Zoom in, out, actual size"),
         shortcutTexts({ctrl(Qt::Key_Plus), ctrl(Qt::Key_Minus), ctrl(Qt::Key_0)})},
        {QStringLiteral("Settings"), shortcutText(ctrl(Qt::Key_Comma))},
    };
}

ShortcutsSheet::ShortcutsSheet(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Keyboard shortcuts"));

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(14);

    auto *title = new QLabel(QStringLiteral("Keyboard shortcuts"), this);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(Theme::font(Theme::TextStyle::title3, QFont::DemiBold));
    stack->addWidget(title);

    // Created without a parent, because addLayout below hands the grid to the outer layout, and
    // with it to the dialog.
    auto *grid = new QGridLayout();
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(7);
    grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette secondary = palette();
    // A QLabel draws its text in the WindowText colour, so changing that one role dims the keys
    // and leaves the rest of the palette alone.
    secondary.setColor(QPalette::WindowText, Theme::secondaryText(secondary));
    const QList<Row> table = rows();
    // The index in the list is also the grid row, so a new entry in rows() needs no change here.
    for (int i = 0; i < table.size(); ++i) {
        auto *action = new QLabel(table[i].action, this);
        auto *keys = new QLabel(table[i].keys, this);
        keys->setFont(Theme::monospaced(Theme::TextStyle::body));
        keys->setPalette(secondary);
        grid->addWidget(action, i, 0, Qt::AlignLeft);
        grid->addWidget(keys, i, 1, Qt::AlignLeft);
    }
    grid->setColumnStretch(1, 1);
    stack->addLayout(grid);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto *done = new QPushButton(QStringLiteral("Done"), this);
    // As the default button, Done answers the Return key; Escape closes the sheet through
    // QDialog's own handling.
    done->setDefault(true);
    done->setAutoDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(done);
    stack->addLayout(buttons);

    // Always 440 wide; the height follows the content.
    setFixedWidth(sheetWidth);
    // This must stay after the last widget and layout is added: the hint counts only what the
    // layout holds by now, and the fixed height does not grow later.
    setFixedHeight(stack->sizeHint().height());
}
