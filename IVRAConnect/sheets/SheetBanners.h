// SheetBanners: the rows above the workbook that report the store's state until dismissed: the
// notice (orange), the error (red), the merge that waits for consent, and the sheet error (red),
// which the tabs' naming row shows instead while it is open; and the chart error (red) while no
// chart is selected, the chart editor showing it otherwise.
#pragma once

#include <QPointer>
#include <QWidget>

#include "viewkit/Theme.h"

class QLabel;
class QPushButton;
class SheetChartStore;
class SheetWorkbook;
class QVBoxLayout;

class SheetBanners : public QWidget {
    Q_OBJECT

public:
    SheetBanners(SheetWorkbook &model, QWidget *parent = nullptr);

    // While the naming row of the tabs is open, the sheet error is shown there.
    void setNaming(bool open);
    // The chart store whose error shows here; held weakly.
    void setCharts(SheetChartStore *charts);

    // "Merging keeps only the top-left value. <lost> other value(s) will be deleted." with the
    // locale's digit grouping.
    static QString mergeText(qint64 lost);

private:
    // A tinted row of a wrapping text and the given buttons; hidden until shown.
    QWidget *banner(const QString &name, Theme::SystemColor tint, QLabel *&text, const QList<QPushButton *> &buttons);
    void refresh();

    SheetWorkbook &m_model;
    bool m_naming = false;
    QWidget *m_notice;
    QLabel *m_noticeText = nullptr;
    QWidget *m_error;
    QLabel *m_errorText = nullptr;
    QWidget *m_merge;
    QLabel *m_mergeText = nullptr;
    QWidget *m_sheetError;
    QLabel *m_sheetErrorText = nullptr;
    QPointer<SheetChartStore> m_charts;
    QWidget *m_chartError;
    QLabel *m_chartErrorText = nullptr;
};
