// WriterTextRow: a text block's row in the editor and the read-only view: the list marker ("•" or
// the item's number) ahead of the content, and a quotation's indent with its bar.
#pragma once

#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "writer/WriterRecords.h"

class WriterTextRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int markerWidth = 24;
    // The marker's offset from the top, matching the inset of an editor's text view.
    static constexpr int markerTop = 2;
    static constexpr int spacing = 6;
    static constexpr int quoteIndent = 14;
    static constexpr int quoteBarWidth = 4;

    // The row takes `content` as its child.
    WriterTextRow(const WriterBlock &block, std::optional<int> number, QWidget *content, QWidget *parent = nullptr);

    // Updates the marker and the quotation look.
    void setBlock(const WriterBlock &block, std::optional<int> number);
    // Content without an inset (read-only text) puts its first line at the top: the marker follows.
    void setMarkerOffset(int offset);
    QWidget *content() const { return m_content; }

    // "•" for a bulleted item, "<n>." for a numbered one (1 without a number), else empty.
    QString marker() const { return m_marker; }
    static QString markerFor(const WriterBlock &block, std::optional<int> number);
    bool isQuote() const { return m_quote; }
    // Where the marker, the quotation bar and the content go now; empty when there is none.
    QRect markerRect() const;
    QRect quoteBarRect() const;
    QRect contentRect() const;
    QFont markerFont() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Where the content begins, from the leading edge.
    int contentOffset() const;
    int contentHeight(int width) const;
    QRect leading(const QRect &rect) const;
    void place();

    QPointer<QWidget> m_content;
    QString m_marker;
    bool m_quote = false;
    int m_markerOffset = markerTop;
    int m_markerHeight = 0;  // with the space above it; 0 without a marker
};
