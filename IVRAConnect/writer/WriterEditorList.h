// WriterEditorList: the editor's scrolling list of blocks, built lazily. Only the rows in view,
// and about one view's height above and below, exist as widgets; every other block is a height,
// measured when its row last existed at this width or estimated from its text. Rows keep their
// identity (and text view) while their block id and kind stay.
#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <optional>

#include "writer/WriterEditorRow.h"

class WriterImages;

class WriterEditorList : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int maxWidth = 820;   // the column with its side margins
    static constexpr int sideMargin = 28;
    static constexpr int endMargin = 20;   // above the first and below the last row
    static constexpr int spacing = 8;

    WriterEditorList(WriterEditorModel *model, WriterImages *images, QWidget *parent = nullptr);

    void setCounts(const QHash<QString, int> &counts);
    // The row of a block while it exists.
    WriterEditorRow *row(const QString &blockId) const;
    // Builds the row of a block and scrolls it into view by as little as needed; false for an
    // unknown id.
    bool reveal(const QString &blockId);

Q_SIGNALS:
    void commentRequested(const QString &blockId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry {
        QString key;  // the block id; a repeated id gets a suffix, so each entry has its own row
        qint64 rev = 0;
        WriterEditorRow::Kind kind = WriterEditorRow::Kind::text;
        int pad = 0;     // space above the row
        int height = 0;  // the row's height: measured while it has a row at this width, else estimated
    };

    void syncItems();
    void scrollToTarget();
    void relayout();
    // Builds the missing rows near `scrollY`; whether a height changed.
    bool placeRows(int scrollY);
    void computeTops(qsizetype from = 0);
    qsizetype entryAt(int y) const;
    WriterEditorRow *makeRow(qsizetype index);
    bool measure(qsizetype index, WriterEditorRow *row);
    void dropRow(const QString &key);
    void positionRows();
    void orderFocus();
    int estimate(const WriterBlock &block, WriterEditorRow::Kind kind) const;
    int rowWidth() const;
    int contentHeight() const;

    QPointer<WriterEditorModel> m_model;
    QPointer<WriterImages> m_images;
    QWidget *m_canvas;
    QList<Entry> m_entries;            // one per item, in order
    QList<int> m_tops;                 // where each row begins on the canvas
    QHash<QString, qsizetype> m_index; // entry key -> index
    QHash<QString, WriterEditorRow *> m_rows;
    QHash<QString, int> m_numbers;
    QHash<QString, int> m_counts;
    int m_width = -1;  // the row width the heights belong to
    bool m_busy = false;
    bool m_orderDirty = false;
};
