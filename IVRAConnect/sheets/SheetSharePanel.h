// SheetSharePanel: who in the organization may open the workbook and with which role, and its
// public read-only link. The two shared controls do the work; the panel hands them the workbook's
// shares and link and the store's save operations, and follows the link the store publishes.
#pragma once

#include <QList>
#include <QWidget>

#include "viewkit/NoteShare.h"

class AccessSharePicker;
class PublicLinkControl;
class SheetWorkbook;
struct WorkbookMeta;

class SheetSharePanel : public QWidget {
    Q_OBJECT

public:
    // `model` outlives the panel.
    explicit SheetSharePanel(SheetWorkbook &model, QWidget *parent = nullptr);

    AccessSharePicker *picker() const { return m_picker; }
    PublicLinkControl *link() const { return m_link; }

    // The workbook's shares as the picker's entries, in their stored order.
    static QList<NoteShare> entries(const WorkbookMeta &meta);

protected:
    void changeEvent(QEvent *event) override;

private:
    SheetWorkbook &m_model;
    AccessSharePicker *m_picker;
    PublicLinkControl *m_link;
};
