/*
 * Shows chart data as a grid of labels. The static cells method turns the data into rows of texts,
 * and build makes one label for each text. The constructor, setData and a font change all go
 * through build, which throws the old labels away and starts again from the stored copy of the
 * data.
 */
#include "sheets/SheetChartTable.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>

#include "sheets/SheetChartLayout.h"
#include "sheets/SheetChartText.h"
#include "viewkit/Theme.h"

SheetChartTable::SheetChartTable(const SheetChartData &data, QWidget *parent) : QWidget(parent), m_data(data)
{
    setObjectName(QStringLiteral("chartTable"));
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(10);
    m_grid->setVerticalSpacing(4);
    build();
}

QList<QStringList> SheetChartTable::cells(const SheetChartData &data)
{
    QList<QStringList> rows;
    QStringList header {QString()};
    for (const SheetChartData::Series &series : data.series)
        header.append(series.name);
    rows.append(header);
    // The categories set the number of rows, so values a series holds past the last category are
    // not shown.
    for (qsizetype k = 0; k < data.categories.size(); ++k) {
        QStringList row {data.categories[k]};
        for (const SheetChartData::Series &series : data.series) {
            const std::optional<double> value = SheetChartLayout::valueAt(series, k);
            row.append(value ? SheetChartText::full(*value) : QString());
        }
        rows.append(row);
    }
    return rows;
}

void SheetChartTable::setData(const SheetChartData &data)
{
    m_data = data;
    build();
}

void SheetChartTable::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The labels get their fonts explicitly in build, so they are made again to pick up the new
    // ones.
    if (event->type() == QEvent::FontChange)
        build();
}

void SheetChartTable::build()
{
    // A layout item does not own its widget. Deleting the item alone would leave the old label as
    // a visible child of this table.
    while (QLayoutItem *item = m_grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QFont bold = Theme::font(Theme::TextStyle::caption, QFont::Bold);
    // The interface fonts draw their digits at one width, so values line up down a column.
    const QFont digits = Theme::font(Theme::TextStyle::caption);
    const QList<QStringList> rows = cells(m_data);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        for (qsizetype c = 0; c < rows[r].size(); ++c) {
            auto *label = new QLabel(rows[r][c], this);
            // Series and category names are shown literally; by default QLabel would render text
            // that looks like markup.
            label->setTextFormat(Qt::PlainText);
            label->setFont(r == 0 || c == 0 ? bold : digits);
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            m_grid->addWidget(label, int(r), int(c), Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    // The columns keep their natural width; what is left goes to the right.
    const qsizetype columns = rows.isEmpty() ? 0 : rows.first().size();
    // An empty extra column takes the spare width. With two series, columns 0 to 2 get stretch 0
    // and column 3 gets 1. The zeros are needed too, since the layout keeps its stretch factors
    // when labels go: on growing to four series, column 3 must return to 0.
    for (int c = 0; c <= int(columns); ++c)
        m_grid->setColumnStretch(c, c == int(columns) ? 1 : 0);
    m_grid->setRowStretch(int(rows.size()), 1);
}
