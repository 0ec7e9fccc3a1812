// SheetToolbar: the strip of small controls above the formula bar. It shows the active cell's
// format (lit styles, colours, alignment, size) and changes the selection's format through the
// store, with the quick commands beside: undo and redo, the format painter, sorting, the filter,
// find and replace, the cell note, merging, frozen panes and row and column commands, and the
// command that inserts a chart. Only editors get it.
#pragma once

#include <QFrame>
#include <QPointer>
#include <QToolButton>
#include <optional>

#include "sheets/SheetFormat.h"
#include "sheets/SheetGridRequest.h"
#include "sheets/SheetPanel.h"

class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QScrollArea;
class QPushButton;
class SheetChartStore;
class SheetColorButton;
class SheetWorkbook;

// One icon or text button of the toolbar: lit (a faint accent behind it) while `on`.
class SheetTool : public QToolButton {
    Q_OBJECT

public:
    explicit SheetTool(QWidget *parent = nullptr);

    bool isOn() const { return m_on; }
    void setOn(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_on = false;
};

class SheetToolbar : public QFrame {
    Q_OBJECT

public:
    explicit SheetToolbar(SheetWorkbook &model, QWidget *parent = nullptr);

    // The format the controls show: the active cell's, or the empty format.
    SheetFormat activeFormat() const;
    // The fill as the fill button shows it: "#…" as it is, a named fill through the table.
    static std::optional<QString> fillColor(const SheetFormat &format);
    // The thousands button is lit for number, currency and accounting unless switched off.
    static bool thousandsOn(const SheetFormat &format);


    // The charts that "Insert chart" adds to, held weakly; the button shows once they are set.
    void setCharts(SheetChartStore *charts);
    QPushButton *insertChartButton() const { return m_insertChart; }

    SheetTool *tool(const QString &name) const;
    QLineEdit *sizeField() const { return m_size; }
    QLineEdit *currencyField() const { return m_currency; }
    QComboBox *fontPicker() const { return m_font; }
    QComboBox *wrapping() const { return m_wrap; }
    QComboBox *numberFormat() const { return m_numberType; }
    SheetColorButton *fontColor() const { return m_fontColor; }
    SheetColorButton *fillColorButton() const { return m_fillColor; }

Q_SIGNALS:
    void panelRequested(SheetPanel panel);
    void gridRequested(SheetGridRequest request);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitHeight();
    SheetTool *addTool(const QString &name, const QString &symbol, const QString &tip, std::function<void()> action);
    SheetTool *addTextTool(const QString &name, const QString &text, const QString &tip, std::function<void()> action);
    void addDivider();
    void buildHistory();
    void buildFont();
    void buildStyles();
    void buildAlignment();
    void buildNumbers();
    void buildStructure();
    QToolButton *menuButton(const QString &name, const QString &tip, QMenu *menu);
    void buildData();
    void setAlign(const QString &key, bool vertical);
    void applySize();
    void applyCurrency();
    void refresh();

    SheetWorkbook &m_model;
    QPointer<SheetChartStore> m_charts;
    QPushButton *m_insertChart = nullptr;
    QScrollArea *m_scroll = nullptr;
    QHBoxLayout *m_row = nullptr;
    QLineEdit *m_size = nullptr;
    SheetColorButton *m_fontColor = nullptr;
    SheetColorButton *m_fillColor = nullptr;
    QComboBox *m_font = nullptr;
    QComboBox *m_wrap = nullptr;
    QComboBox *m_numberType = nullptr;
    QLineEdit *m_currency = nullptr;
    std::optional<SheetPos> m_currencyFor;
    // What the size field last took from the store; it is overwritten only when these change.
    std::optional<SheetPos> m_sizeFor;
    std::optional<qint64> m_sizeShown;
};
