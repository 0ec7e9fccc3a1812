// SheetChartEditor: the side panel that changes one chart: type, data range and how it is read,
// titles, legend, data labels, palette and per-series colours, with the data table, the PNG
// download and the deletion. Every change leaves at once as a one-key patch through the store,
// which shows it before the server answers; the panel follows the record in the store's list.
#pragma once

#include <QList>
#include <QScrollArea>
#include <optional>

#include "sheets/SheetChart.h"
#include "sheets/SheetChartEditing.h"
#include "sheets/SheetChartLayout.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class ErrorText;
class SheetCaption;
class SheetChartStore;
class SheetChartTable;
class ColorWell;
class SheetWorkbook;

// The value scale of `workbook`'s engine ("sheetChartTicks"), 0 … 1 with ticks 0 and 1 when the
// call fails or the workbook has gone.
SheetChartLayout::Ticks sheetChartTicks(SheetWorkbook &workbook);

class SheetChartEditor : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int panelWidth = 280;

    // `charts` outlives the panel; `chart` is its current record there. Without `canEdit` the
    // panel shows the settings without changing them.
    SheetChartEditor(SheetChartStore &charts, const SheetChart &chart, bool canEdit, SheetChartData data,
                     SheetChartLayout::Ticks ticks, QWidget *parent = nullptr);

    const SheetChart &chart() const { return m_chart; }
    const SheetChartData &data() const { return m_data; }
    bool canEdit() const { return m_canEdit; }
    // The engine's data again, after the workbook changed.
    void setData(const SheetChartData &data);
    // The message under the data range field.
    std::optional<QString> rangeError() const;

    // The download button's work: asks for a file and writes the PNG; a failure shows under it.
    void exportPNG();

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *header();
    // The controls of the chart's settings, type to colours.
    void addSettings(QWidget *content);
    // The placement text, the download, the data table and the deletion.
    void addActions(QWidget *content);
    // A captioned line edit that commits on Return, with the error line under it when given.
    QWidget *field(const QString &label, QLineEdit *&edit, const QString &name, const QString &text, ErrorText *error,
                   SheetCaption **caption = nullptr);
    QComboBox *picker(const QString &name, const QList<std::pair<QString, QString>> &options, const QString &key);
    QCheckBox *toggle(const QString &name, const QString &key);
    QWidget *colorArea();
    QWidget *tableArea();
    void buildColorRow();
    // The secondary texts and the red of the delete button, for the palette in use.
    void recolor();

    // Starts the store's update and returns at once.
    void send(const SheetChartEditing::Patch &patch);
    void setColor(qsizetype position, const std::optional<QString> &color);
    void commitRange();
    void commitText(const QString &key, QLineEdit *field);
    // The record as the store has it now.
    void follow();
    // Every control from the chart; the typed texts stay as they are.
    void refresh();
    void refreshColors();

    SheetChartStore &m_store;
    SheetChart m_chart;
    const bool m_canEdit;
    SheetChartData m_data;
    SheetChartLayout::Ticks m_ticks;

    QVBoxLayout *m_column = nullptr;
    ErrorText *m_storeError = nullptr;
    QComboBox *m_type = nullptr;
    QLineEdit *m_range = nullptr;
    ErrorText *m_rangeError = nullptr;
    QComboBox *m_seriesIn = nullptr;
    QCheckBox *m_seriesNames = nullptr;
    QCheckBox *m_categoryLabels = nullptr;
    QLineEdit *m_title = nullptr;
    QWidget *m_axisTitles = nullptr;
    SheetCaption *m_xCaption = nullptr;
    SheetCaption *m_yCaption = nullptr;
    QLineEdit *m_xTitle = nullptr;
    QLineEdit *m_yTitle = nullptr;
    QComboBox *m_legend = nullptr;
    QCheckBox *m_dataLabels = nullptr;
    QComboBox *m_palette = nullptr;
    QLabel *m_colorsCaption = nullptr;
    QVBoxLayout *m_colorRows = nullptr;
    struct ColorRow {
        QWidget *row;
        QLabel *label;
        ColorWell *well;
        QPushButton *reset;
    };
    QList<ColorRow> m_colors;
    QLabel *m_placement = nullptr;
    ErrorText *m_exportError = nullptr;
    QCheckBox *m_tableToggle = nullptr;
    QScrollArea *m_tableScroll = nullptr;
    SheetChartTable *m_table = nullptr;
    QPushButton *m_delete = nullptr;
};
