// WriterTextView: the text view of one text or code block of the editor. It sizes itself to its
// text, asks the editing model about every key before handling it, pastes only plain text, tints
// its background while it has the focus and shows a placeholder while empty. Each view has its own
// QTextDocument, so each block keeps its own undo history for typing.
//
// WriterBlockText binds one view to one item of the model: it loads the item's content when the
// item's revision differs from the one it last showed, and carries every change of the text
// back to the model through typed().
#pragma once

#include <QPointer>
#include <QString>
#include <QTextEdit>

#include "writer/WriterEditorModel.h"

class WriterTextView : public QTextEdit {
    Q_OBJECT

public:
    // A view for a code block (plain text in the fixed font) or a text block (styled runs).
    explicit WriterTextView(bool code, QWidget *parent = nullptr);
    ~WriterTextView() override;

    const QString &blockId() const { return m_blockId; }
    void setBlockId(const QString &id) { m_blockId = id; }
    bool isCode() const { return m_code; }
    WriterEditorModel *model() const { return m_model; }
    void setModel(WriterEditorModel *model) { m_model = model; }
    bool isEditable() const { return !isReadOnly(); }

    // The text's length and the selection, in UTF-16 units.
    qsizetype textLength() const;
    qsizetype selectionStart() const;
    qsizetype selectionEnd() const;
    // Whether an input method holds uncommitted text in the view.
    bool hasMarkedText() const;
    // Takes the focus, selects start..end and scrolls the view into sight.
    void placeCaret(qsizetype start, qsizetype end);

    // The height the text needs at `width`, insets included.
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The height the view needs at its width changed; lists that place rows by hand re-measure.
    void heightChanged();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void pastePlain(const QString &text);
    void tint(bool focused);
    void applyInset();
    void contentsResized();
    friend class WriterBlockText;

    QString m_blockId;
    bool m_code = false;
    QPointer<WriterEditorModel> m_model;
    int m_lastHeight = -1;
};

class WriterBlockText : public QObject {
    Q_OBJECT

public:
    // A new view for the item, bound to the model, its content loaded. The binder lives as the
    // view's child and unregisters the view when either goes.
    static WriterTextView *make(const WriterItem &item, const QString &label, bool editable,
                                WriterEditorModel *model, QWidget *parent = nullptr);
    // The binder of a view made by make(); none for another view.
    static WriterBlockText *of(WriterTextView *view);

    // Brings the view up to the item: block id, editability, placeholder and label always; the
    // content (with an empty undo history) only when the revision differs from the one shown.
    void update(const WriterItem &item, const QString &label, bool editable);
    qint64 rev() const { return m_rev; }

private:
    WriterBlockText(WriterTextView *view, WriterEditorModel *model);
    void load(const WriterBlock &block);
    void textChanged();
    void selectionChanged();

    WriterTextView *m_view;
    QPointer<WriterEditorModel> m_model;
    qint64 m_rev = -1;
    bool m_loading = false;
};
