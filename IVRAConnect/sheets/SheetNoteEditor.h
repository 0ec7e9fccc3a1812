// SheetNoteEditor: the grid pop-up in which the user writes, changes or deletes the note of one
// cell. It edits text and hands the result back; the caller stores it and closes the pop-up.
#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

class SheetNoteEditor : public QWidget {
    Q_OBJECT

public:
    // The most characters, as the user sees them, a note holds.
    static constexpr qsizetype limit = 2000;

    // `cell` names the cell in the caption ("B3"); `note` is its note, empty for none.
    SheetNoteEditor(const QString &cell, const QString &note, QWidget *parent = nullptr);

    QString text() const;
    QPlainTextEdit *editor() const { return m_editor; }
    // Absent when the cell had no note at opening.
    QPushButton *deleteButton() const { return m_delete; }

    // Presses "Save note": the text without white space at either end, then close.
    void save();
    // Presses "Delete note": the empty text, then close.
    void deleteNote();

Q_SIGNALS:
    // The note to store; the empty text removes it. Always before `closeRequested`.
    void saveRequested(const QString &note);
    void closeRequested();

private:
    // Keeps the text within `limit` characters.
    void cut();
    QWidget *buttonRow(bool noted);

    QPlainTextEdit *m_editor;
    QPushButton *m_delete = nullptr;
};
