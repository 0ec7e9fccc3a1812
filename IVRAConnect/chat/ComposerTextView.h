// ComposerTextView: the plain-text field a message is written in. It grows with its text between
// two heights, offers five keys and every paste to its owner first, keeps the text within the
// message limit, and leaves dropped files to the conversation around it.
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <functional>
#include <optional>

class QMimeData;

// The keys the composer may handle before the text view does.
enum class ComposerKey { enter, tab, up, down, escape };

class ComposerTextView : public QPlainTextEdit {
    Q_OBJECT

public:
    static constexpr int minimumTextHeight = 22;
    static constexpr int maximumTextHeight = 160;
    // Characters as the user sees them.
    static constexpr qsizetype characterLimit = 4000;
    // The text's points at a text scale of 1.
    static constexpr qreal basePoints = 13.5;

    explicit ComposerTextView(QWidget *parent = nullptr);

    // Drawn while the field is empty; also the field's accessible name.
    QString placeholder() const { return placeholderText(); }
    void setPlaceholder(const QString &text);
    // The text size in points on the theme's body scale.
    void setFontPoints(qreal points);

    // True: the owner handled the key and the view does nothing more with it.
    std::function<bool(ComposerKey)> onKey;
    // True: the owner took what is pasted; otherwise its plain text is pasted.
    std::function<bool(const QMimeData *)> onPasteFiles;

    QString text() const { return toPlainText(); }
    // The insertion point in UTF-16 units.
    int caret() const { return textCursor().position(); }
    // Replaces the whole text and puts the caret at `caret`, as one edit that reports edited().
    void replaceText(const QString &text, int caret);
    // An input method is composing: keys go to it.
    bool composing() const { return m_composing; }

    // The key a press stands for, if it is one of the composer's.
    static std::optional<ComposerKey> keyFor(const QKeyEvent *event);
    // Whether pasted data holds files or an image the owner takes.
    static bool offersFiles(const QMimeData *data);

    // The height of the text with its insets, before clamping.
    int contentHeight() const;

Q_SIGNALS:
    // After every change of the text, by the user or by replaceText, once the limit is applied.
    void edited();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void contentsChanged();
    void measure();

    bool m_composing = false;
    bool m_limiting = false;
};
