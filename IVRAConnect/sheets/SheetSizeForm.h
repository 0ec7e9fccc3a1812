// SheetSizeForm: the grid pop-up in which the user types a row height or a column width in
// pixels. It only checks the number and hands it back; the caller applies it and closes.
#pragma once

#include <QWidget>
#include <optional>

#include "sheets/SheetWorkbook.h"

class QLineEdit;
class QPushButton;

class SheetSizeForm : public QWidget {
    Q_OBJECT

public:
    using Axis = SheetWorkbook::Axis;

    // Opens with `value` in the field.
    SheetSizeForm(Axis axis, qint64 value, QWidget *parent = nullptr);

    // The whole size the text asks for when it reads as a number that rounds (halves away from
    // zero) into the axis's range: rows 12 to 600, columns 24 to 800. Leading white space or
    // anything after the number makes it no number.
    static std::optional<qint64> read(const QString &text, Axis axis);
    static QString label(Axis axis);

    QLineEdit *field() const { return m_field; }
    QPushButton *applyButton() const { return m_apply; }

Q_SIGNALS:
    // Only ever with a size inside the axis's range.
    void applied(qint64 size);

private:
    void textChanged();
    void apply();

    Axis m_axis;
    QLineEdit *m_field;
    QPushButton *m_apply;
};
