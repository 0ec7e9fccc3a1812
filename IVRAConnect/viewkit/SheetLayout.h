// SheetLayout: the frame the new-conversation sheets share: a fixed width with the content
// inset on every side, a title, and a bordered list of rows.
#pragma once

#include <QString>

class QDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace SheetLayout {

// Makes the sheet `width` wide and as tall as its content; returns the stack of its parts.
QVBoxLayout *stack(QDialog *sheet, int width, int margin, int spacing);
// The sheet's title: title style, semibold.
QLabel *title(const QString &text, QWidget *parent);
// A bordered list `height` high on the content background; rows go into `column`, which keeps
// them at the top.
QScrollArea *list(int height, QVBoxLayout *&column, QWidget *parent);

// A sheet's headline: headline font, wrapping.
QLabel *headline(QWidget *parent);
// Flexible space, "Cancel" (closes the sheet, as Escape does) and the main button, which
// Return presses.
QHBoxLayout *buttonRow(QDialog *sheet, QPushButton *main);

} // namespace SheetLayout
