// The entry of one block in the editor's list, with its row per block type and its bubble.
#include "writer/WriterEditorRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include "service/Graphemes.h"
#include "viewkit/Icons.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"
#include "writer/WriterCommentBubble.h"
#include "writer/WriterEdits.h"
#include "writer/WriterImageView.h"
#include "writer/WriterPanelParts.h"
#include "writer/WriterStyle.h"
#include "writer/WriterTextRow.h"
#include "writer/WriterTextView.h"

namespace {

QBoxLayout *editorRowBox(QBoxLayout *box, int spacing)
{
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(spacing);
    return box;
}

} // namespace

// Only these three type strings get a kind of their own; any other string yields Kind::text. Two
// text blocks of different types therefore share a kind, and a change between such types is
// handled by update() in the same row.
WriterEditorRow::Kind WriterEditorRow::kindOf(const WriterBlock &block)
{
    if (block.type == QLatin1String("divider"))
        return Kind::divider;
    if (block.type == QLatin1String("image"))
        return Kind::image;
    if (block.type == QLatin1String("code"))
        return Kind::code;
    return Kind::text;
}

// The kind is fixed here from the item and decides which builder runs. Each builder fills only the
// member pointers its kind needs and leaves the others null, which focusChain() relies on and
// update() respects by switching on the same kind.
WriterEditorRow::WriterEditorRow(const WriterItem &item, std::optional<int> number, int count,
                                 WriterEditorModel *model, WriterImages *images, QWidget *parent)
    : QWidget(parent), m_item(item), m_kind(kindOf(item.b)), m_model(model)
{
    auto *entry = editorRowBox(new QHBoxLayout(this), 6);
    QWidget *content = nullptr;
    switch (m_kind) {
    case Kind::text:
        content = buildText(number);
        break;
    case Kind::code:
        content = buildCode();
        break;
    case Kind::divider:
        content = buildDivider();
        break;
    case Kind::image:
        content = buildImage(images);
        break;
    }
    // The stretch of 1 gives the content all the width the bubble does not need.
    entry->addWidget(content, 1);
    // Only text and code rows have a text view; it is null for a divider or an image.
    if (m_textView)
        connect(m_textView, &WriterTextView::heightChanged, this, &WriterEditorRow::textHeightChanged);
    m_bubble = new WriterCommentBubble(this);
    // The id and the callback are both read at the click, so onComment may be set after
    // construction and a click without one does nothing.
    connect(m_bubble, &QAbstractButton::clicked, this, [this] {
        if (onComment)
            onComment(m_item.b.id);
    });
    entry->addWidget(m_bubble, 0, Qt::AlignTop);
    setCount(count);
}

// A code block ignores the number. For other blocks WriterStyle::label() gets it; an absent number
// is passed on as it is.
QString WriterEditorRow::textLabel(std::optional<int> number) const
{
    return m_kind == Kind::code ? QStringLiteral("Code") : WriterStyle::label(m_item.b, number);
}

// The view is made without a parent because the row that holds it does not exist yet:
// WriterTextRow takes the finished view in its constructor, so the two lines cannot be swapped.
QWidget *WriterEditorRow::buildText(std::optional<int> number)
{
    m_textView = WriterBlockText::make(m_item, textLabel(number), true, m_model, nullptr);
    m_textRow = new WriterTextRow(m_item.b, number, m_textView, this);
    return m_textRow;
}

// Here the frame comes first, since the view is created as its child.
QWidget *WriterEditorRow::buildCode()
{
    auto *frame = new WriterPanelBox({.fill = QPalette::Text, .fillOpacity = 0.05, .borderOpacity = 0.12, .radius = 6}, this);
    auto *box = editorRowBox(new QVBoxLayout(frame), 0);
    // The border is drawn inside the frame's edge; the view sits within it.
    box->setContentsMargins(1, 1, 1, 1);
    m_textView = WriterBlockText::make(m_item, textLabel(std::nullopt), true, m_model, frame);
    box->addWidget(m_textView);
    return frame;
}

// Shared by the divider and image rows. It also records the button in m_remove, through which
// focusChain() finds it, so a row can have one such button at most.
QWidget *WriterEditorRow::removeButton(const QString &label, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    Icons::apply(button, QStringLiteral("xmark"));
    button->setIconSize(QSize(12, 12));
    button->setToolTip(label);
    button->setAccessibleName(label);
    button->setCursor(Qt::ArrowCursor);
    connect(button, &QToolButton::clicked, this, &WriterEditorRow::remove);
    m_remove = button;
    return button;
}

QWidget *WriterEditorRow::buildDivider()
{
    auto *line = new QWidget(this);
    auto *box = editorRowBox(new QHBoxLayout(line), 6);
    box->setContentsMargins(0, 6, 0, 6);
    box->addWidget(new WriterRule(0, line), 1, Qt::AlignVCenter);
    box->addWidget(removeButton(QStringLiteral("Remove divider"), line), 0, Qt::AlignVCenter);
    return line;
}

// A missing image id or description is passed on as an empty string, here and in update(), so the
// comparison in update() sees equal texts when neither has a description.
QWidget *WriterEditorRow::buildImage(WriterImages *images)
{
    auto *panel = new WriterPanelBox({.fillOpacity = 0, .radius = 8, .dashed = true}, this);
    auto *lines = editorRowBox(new QVBoxLayout(panel), 6);
    lines->setContentsMargins(10, 10, 10, 10);
    auto *top = editorRowBox(new QHBoxLayout, 6);
    m_imageView = new WriterImageView(images, m_item.b.imageId.value_or(QString()), m_item.b.alt.value_or(QString()),
                                      panel);
    top->addWidget(m_imageView, 0, Qt::AlignTop | Qt::AlignLeft);
    top->addStretch(1);
    top->addWidget(removeButton(QStringLiteral("Remove image"), panel), 0, Qt::AlignTop);
    lines->addLayout(top);

    m_altField = new QLineEdit(m_item.b.alt.value_or(QString()), panel);
    m_altField->setPlaceholderText(QStringLiteral("Image description (alt text)"));
    m_altField->setAccessibleName(QStringLiteral("Image description (alt text)"));
    // textEdited fires for the user's own edits and not for setText(), so the text that update()
    // puts into the field does not come back through editAlt() as another edit of the document.
    connect(m_altField, &QLineEdit::textEdited, this, &WriterEditorRow::editAlt);
    lines->addWidget(m_altField);

    auto *caption = new QLabel(
        QStringLiteral("Describe the image for people who cannot see it. Leave empty only if it is decorative."), panel);
    caption->setFont(Theme::font(Theme::TextStyle::caption));
    caption->setWordWrap(true);
    Shade::set(caption, Shade::secondary);
    lines->addWidget(caption);
    return panel;
}

// m_item is replaced first, so remove(), editAlt() and the bubble work with the current block. A
// text row then refreshes its WriterTextRow and falls through, because its text view is updated in
// the same way as that of a code row.
void WriterEditorRow::update(const WriterItem &item, std::optional<int> number)
{
    m_item = item;
    switch (m_kind) {
    case Kind::text:
        m_textRow->setBlock(item.b, number);
        [[fallthrough]];
    case Kind::code:
        if (WriterBlockText *binder = WriterBlockText::of(m_textView))
            binder->update(item, textLabel(number), true);
        break;
    case Kind::image: {
        const QString alt = item.b.alt.value_or(QString());
        m_imageView->setImage(item.b.imageId.value_or(QString()), alt);
        // Only a differing text is put back, so the caret stays while the user types.
        if (m_altField->text() != alt)
            m_altField->setText(alt);
        break;
    }
    case Kind::divider:
        break;
    }
}

// Marks each widget from the view's parent up to, but not including, this row as changed in size,
// and only then calls onResize. In the other order, heightAt() could still answer from cached
// layout sizes.
void WriterEditorRow::textHeightChanged()
{
    // The widgets between the view and the row learn of it only a few posted events later; the
    // list measures now, so that typing moves the rows below at once.
    for (QWidget *widget = m_textView->parentWidget(); widget && widget != this; widget = widget->parentWidget())
        widget->updateGeometry();
    if (onResize)
        onResize();
}

void WriterEditorRow::setCount(int count)
{
    m_bubble->setCount(count);
}

// Replaces the block with an empty list, which takes it out of the document, and names no caret
// target. The change goes through the model's apply() and not through this row's widgets.
void WriterEditorRow::remove()
{
    if (!m_model)
        return;
    m_model->apply(WriterEditResult {WriterEdits::replace(m_model->blocks(), m_item.b.id, {}), std::nullopt});
}

// Runs for each edit of the field. The text is cut to altLimit before it reaches the model: with
// 301 characters as the user sees them, the first 300 are stored.
void WriterEditorRow::editAlt(const QString &text)
{
    if (!m_model)
        return;
    m_model->apply(WriterEdits::setAlt(m_model->blocks(), m_item.b.id, Graphemes::prefix(text, altLimit)));
}

// Wrapped text makes the height depend on the width; without such content the size hint serves.
// The minimum is a floor: if the width asks for 18 px but the minimum is 22, the result is 22.
int WriterEditorRow::heightAt(int width) const
{
    const int height = hasHeightForWidth() ? heightForWidth(width) : sizeHint().height();
    return std::max(height, minimumSizeHint().height());
}

// Null members are skipped, so an image row offers its remove button, description field and
// bubble, in that order. Widgets whose focus policy excludes Tab are left out as well.
QList<QWidget *> WriterEditorRow::focusChain() const
{
    QList<QWidget *> chain;
    for (QWidget *widget : {static_cast<QWidget *>(m_textView), m_remove, static_cast<QWidget *>(m_altField),
                            static_cast<QWidget *>(m_bubble)})
        if (widget && widget->focusPolicy() & Qt::TabFocus)
            chain.append(widget);
    return chain;
}
