// ShortcutsSheet: the sheet that lists the program's keyboard shortcuts. It only describes
// them; the menus register them.
#pragma once

#include <QDialog>
#include <QList>

class ShortcutsSheet : public QDialog {
    Q_OBJECT

public:
    struct Row {
        QString action;
        QString keys;
        friend bool operator==(const Row &, const Row &) = default;
    };

    explicit ShortcutsSheet(QWidget *parent = nullptr);

    // The fixed table, in display order.
    static QList<Row> rows();

    static constexpr int sheetWidth = 440;
};
