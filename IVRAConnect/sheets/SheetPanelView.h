// SheetPanelView: the host of the open side panel. It builds the panel for its case in a vertically
// scrolling area; the sort, validation and conditional panels belong to one sheet and selection and
// are built afresh when either changes.
#pragma once

#include <QPointer>
#include <QScrollArea>

#include "sheets/SheetFormat.h"
#include "sheets/SheetPanel.h"

class SheetWorkbook;

class SheetPanelView : public QScrollArea {
    Q_OBJECT

public:
    // What a selection-bound panel is built for: the active sheet and the selection rectangle.
    struct Identity {
        QString sheetId;
        SheetRange selection;
        friend bool operator==(const Identity &, const Identity &) = default;
    };

    // `model` outlives the host.
    SheetPanelView(SheetPanel panel, SheetWorkbook &model, QWidget *parent = nullptr);

    SheetPanel panel() const { return m_panel; }
    // The panel shown.
    QWidget *content() const { return widget(); }

    static Identity identityOf(const SheetWorkbook &model);
    // Whether the case is built anew for every sheet and selection.
    static bool followsSelection(SheetPanel panel);

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void selectionMoved();
    QWidget *make();

    const SheetPanel m_panel;
    SheetWorkbook &m_model;
    Identity m_identity;
};
