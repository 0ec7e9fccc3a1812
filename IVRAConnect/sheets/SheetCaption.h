// SheetCaption: the small caption in the secondary text colour that the spreadsheet's pop-ups
// and panels put above a control, following the palette as it changes.
#pragma once

#include <QLabel>

class SheetCaption : public QLabel {
    Q_OBJECT

public:
    // In the caption font; callers may set another.
    explicit SheetCaption(const QString &text, QWidget *parent = nullptr);

    // `caption` above `control`, 2 apart, aligned to the leading edge; `control` is reparented.
    static QWidget *labeled(const QString &caption, QWidget *control, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
