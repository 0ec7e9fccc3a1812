/*
 * Shows a note as a column of widgets: the title, then either the checklist rows or the body. The
 * widget keeps its own copy of the note, and a different note throws away the whole column and
 * builds it again from that copy.
 */
#include "notebook/ReadOnlyNote.h"

#include <QBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>

#include "viewkit/Icons.h"
#include "viewkit/Theme.h"

namespace {

// A system symbol drawn at a fixed size in the palette's text colour.
class SymbolView final : public QWidget {
public:
    SymbolView(const QString &symbol, QWidget *parent) : QWidget(parent), m_icon(Icons::icon(symbol))
    {
        setProperty("symbol", symbol);
        setFixedSize(16, 16);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_icon.paint(&painter, rect());
    }

private:
    QIcon m_icon;
};

} // namespace

ReadOnlyNote::ReadOnlyNote(const Note &note, QWidget *parent) : QWidget(parent), m_note(note)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
    build();
}

void ReadOnlyNote::setNote(const Note &note)
{
    // An equal note keeps the existing labels, and with them any text the user has selected.
    if (note == m_note)
        return;
    m_note = note;
    build();
}

void ReadOnlyNote::build()
{
    // Deleting a layout item does not delete its widget, so both go. The closing stretch has no
    // widget, and deleting its null pointer does nothing.
    while (QLayoutItem *old = m_column->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    const auto selectable = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
    auto *title = new QLabel(m_note.title.isEmpty() ? QStringLiteral("Untitled") : m_note.title, this);
    title->setObjectName(QStringLiteral("title"));
    // Without this, QLabel would guess the format and could render markup typed in a note.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setTextInteractionFlags(selectable);
    title->setFont(Theme::font(Theme::TextStyle::title2, QFont::DemiBold));
    m_column->addWidget(title);

    if (m_note.kind == u"checklist") {
        for (const NoteItem &item : m_note.items) {
            auto *row = new QWidget(this);
            row->setObjectName(QStringLiteral("item"));
            // The drawn symbol and the strikeout carry no text, so the accessible name states
            // whether the item is done.
            row->setAccessibleName((item.done ? QStringLiteral("Done: ") : QStringLiteral("Not done: ")) + item.text);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(6);
            auto *symbol = new SymbolView(item.done ? QStringLiteral("checkmark.square") : QStringLiteral("square"), row);
            auto *text = new QLabel(item.text, row);
            text->setTextFormat(Qt::PlainText);
            text->setWordWrap(true);
            QFont font = text->font();
            font.setStrikeOut(item.done);
            text->setFont(font);
            // Top alignment keeps the box beside the first line when the text wraps.
            line->addWidget(symbol, 0, Qt::AlignTop);
            line->addWidget(text, 1);
            m_column->addWidget(row);
        }
    } else {
        auto *body = new QLabel(m_note.body, this);
        body->setObjectName(QStringLiteral("body"));
        body->setTextFormat(Qt::PlainText);
        body->setWordWrap(true);
        body->setTextInteractionFlags(selectable);
        m_column->addWidget(body);
    }
    // Takes the spare height so the content stays at the top.
    m_column->addStretch(1);
}
