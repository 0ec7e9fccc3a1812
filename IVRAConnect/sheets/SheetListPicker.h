// SheetListPicker: the grid pop-up that offers the allowed values of a cell with a list rule.
// It shows the values and reports the one chosen; the caller writes it and closes the pop-up.
#pragma once

#include <QScrollArea>
#include <QStringList>

class SheetListPicker : public QScrollArea {
    Q_OBJECT

public:
    explicit SheetListPicker(const QStringList &options, QWidget *parent = nullptr);

    const QStringList &options() const { return m_options; }

Q_SIGNALS:
    // The chosen value, exactly as it stands in the options.
    void picked(const QString &option);

private:
    QStringList m_options;
};
