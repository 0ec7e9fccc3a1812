// WriterEditorRow: the entry of one block in the editor's list: the block's row (a text row, a
// framed code view, a divider or an image panel) with its comment bubble beside it. The list
// keeps a row while its block id and kind stay, and brings it up to the block on every change.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "writer/WriterEditorModel.h"

class QLineEdit;
class WriterCommentBubble;
class WriterImageView;
class WriterImages;
class WriterTextRow;
class WriterTextView;

class WriterEditorRow : public QWidget {
    Q_OBJECT

public:
    // Rows of different kinds hold different views, so a block that changes kind gets a new row.
    enum class Kind { text, code, divider, image };
    static Kind kindOf(const WriterBlock &block);

    // At most this many characters as the user sees them go into an image's description.
    static constexpr qsizetype altLimit = 300;

    WriterEditorRow(const WriterItem &item, std::optional<int> number, int count, WriterEditorModel *model,
                    WriterImages *images, QWidget *parent = nullptr);

    const WriterItem &item() const { return m_item; }
    Kind kind() const { return m_kind; }
    // Brings the row up to the item, which has the same id and kind; the text reloads only when
    // the revision changed.
    void update(const WriterItem &item, std::optional<int> number);
    void setCount(int count);
    // The height of the whole entry at `width`.
    int heightAt(int width) const;
    // The widgets that take the keyboard focus, in the order Tab visits them.
    QList<QWidget *> focusChain() const;

    WriterTextView *textView() const { return m_textView; }
    WriterCommentBubble *bubble() const { return m_bubble; }
    QLineEdit *altField() const { return m_altField; }

    // Run with the block id when the bubble is pressed.
    std::function<void(const QString &)> onComment;
    // Run when the text view's height changed, once the row's layouts know it.
    std::function<void()> onResize;

private:
    QWidget *buildText(std::optional<int> number);
    QWidget *buildCode();
    QWidget *buildDivider();
    QWidget *buildImage(WriterImages *images);
    QWidget *removeButton(const QString &label, QWidget *parent);
    void textHeightChanged();
    void remove();
    void editAlt(const QString &text);
    QString textLabel(std::optional<int> number) const;

    WriterItem m_item;
    const Kind m_kind;
    QPointer<WriterEditorModel> m_model;
    WriterTextView *m_textView = nullptr;
    WriterTextRow *m_textRow = nullptr;
    WriterImageView *m_imageView = nullptr;
    QLineEdit *m_altField = nullptr;
    QWidget *m_remove = nullptr;
    WriterCommentBubble *m_bubble = nullptr;
};
