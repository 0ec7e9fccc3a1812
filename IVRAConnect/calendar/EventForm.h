// EventForm: the pieces the event editor's form is made of: cards, labelled rows, captions, text
// boxes that grow with their text, and the colour swatches.
#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace EventForm {

// The width of the title column of a row.
constexpr int labelWidth = 96;

// One rounded group of the form: a card a little off the window colour, bordered by a hairline.
class Card : public QWidget {
public:
    explicit Card(QWidget *parent);
    QVBoxLayout *column() const { return m_column; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_column;
};

// One colour choice: an 18-point circle in the colour, a white check mark on the chosen one, and
// a ring in the colour around the chosen one.
class Swatch : public QAbstractButton {
public:
    Swatch(std::optional<QString> option, QWidget *parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QString> m_option;
};

// A form row: the title in a column of its own, then the control.
QWidget *row(const QString &title, QWidget *control, QWidget *parent);
QLabel *caption(const QString &text, QWidget *parent);
// A text box that shows between `least` and `most` lines, growing with its text.
void fitLines(QPlainTextEdit *edit, int least, int most);
QPlainTextEdit *growingText(const QString &placeholder, int least, int most, QWidget *parent);

} // namespace EventForm
