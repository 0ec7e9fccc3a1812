// SheetChartTable: a chart's data as a grid of texts, one row per category and one column per
// series, under a header row of the series names.
#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

#include "sheets/SheetChart.h"

class QGridLayout;

class SheetChartTable : public QWidget {
    Q_OBJECT

public:
    explicit SheetChartTable(const SheetChartData &data, QWidget *parent = nullptr);

    // The texts row by row: the header (an empty corner, then the series names), then each
    // category with its values in full notation, a missing value as an empty text.
    static QList<QStringList> cells(const SheetChartData &data);

    void setData(const SheetChartData &data);

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();

    SheetChartData m_data;
    QGridLayout *m_grid;
};
