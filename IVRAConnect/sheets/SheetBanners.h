// SheetBanners: the rows above the workbook that report the store's state until dismissed: the
// notice (orange), the error (red), the merge that waits for consent, and the sheet error (red),
// which the tabs' naming row shows instead while it is open.
#pragma once

#include <QWidget>

#include "viewkit/Theme.h"

class QLabel;
class QPushButton;
class SheetWorkbook;
class QVBoxLayout;

class SheetBanners : public QWidget {
    Q_OBJECT

public:
    SheetBanners(SheetWorkbook &model, QWidget *parent = nullptr);

    // While the naming row of the tabs is open, the sheet error is shown there.
    void setNaming(bool open);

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
};
