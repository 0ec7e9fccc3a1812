// WriterReadView: a list of blocks drawn read-only, the open document or a stored version: text
// that can be selected and copied, images, code and rules, with a comment bubble beside each
// block when the host gives a comment action. The host adds scrolling, margins and background.
#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

#include "writer/WriterRecords.h"

class WriterCommentBubble;
class WriterImages;

class WriterReadView : public QWidget {
    Q_OBJECT

public:
    static constexpr int entrySpacing = 10;
    static constexpr int bubbleGap = 6;
    static constexpr int ruleMargin = 6;
    // The width the view asks for when it has been measured at none yet.
    static constexpr int preferredWidth = 640;
    // Entries built at once; a longer document gets the rest in slices of the event loop of
    // about `sliceBudget` each, top first.
    static constexpr qsizetype eagerEntries = 200;
    static constexpr std::chrono::milliseconds sliceBudget {12};
    // Entries are held on pages of this many, so that the widgets directly under the view stay
    // few: Qt walks them on every pointer look-up and every entry shown.
    static constexpr qsizetype pageEntries = 100;

    // Without `onComment` no bubbles are shown, whatever `counts` holds.
    WriterReadView(const QList<WriterBlock> &blocks, WriterImages *images, const QHash<QString, int> &counts,
                   std::function<void(const QString &)> onComment, QWidget *parent = nullptr);
    ~WriterReadView() override;

    // Entries whose block and list number stay the same are kept as they are (with their selection).
    void setBlocks(const QList<WriterBlock> &blocks);
    void setCounts(const QHash<QString, int> &counts);
    const QList<WriterBlock> &blocks() const { return m_blocks; }
    // Every entry is built (and shown when the view is).
    bool isComplete() const;

    // The view that shows a block (a WriterTextRow, WriterImageView, WriterReadText code box or
    // the rule), and its bubble; null for an id not shown (or not built yet). The first block
    // with the id counts.
    QWidget *blockView(const QString &blockId) const;
    WriterCommentBubble *bubble(const QString &blockId) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Entry {
        WriterBlock block;
        std::optional<int> number;
        QWidget *view = nullptr;
        WriterCommentBubble *bubble = nullptr;
    };

    // Builds up to `count` more entries, for at most `budget` (at least one), then lays them out.
    void build(qsizetype count, std::optional<std::chrono::milliseconds> budget);
    // The page that holds entry `index`, made when missing.
    QWidget *page(qsizetype index);
    void materialize(Entry &entry, QWidget *holder);
    QWidget *makeView(const WriterBlock &block, std::optional<int> number, QWidget *holder);
    const Entry *find(const QString &blockId) const;
    // Stacks the entries in a width; places them when `place`. Gives the height they take.
    int stack(int width, bool place) const;
    void relayout();

    QList<WriterBlock> m_blocks;
    QPointer<WriterImages> m_images;
    QHash<QString, int> m_counts;
    std::function<void(const QString &)> m_onComment;
    QList<Entry> m_entries;  // the built ones first, then those waiting
    qsizetype m_built = 0;
    QList<QWidget *> m_pages;
    QTimer m_building;
    int m_hintWidth = 0;  // the width last laid out at
    mutable int m_cachedWidth = -1;
    mutable int m_cachedHeight = 0;
};
