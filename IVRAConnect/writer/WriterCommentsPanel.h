// WriterCommentsPanel: the comments of an open document in the workspace's side column, of every
// block or of the selected one; who may comment writes a new comment on the selected block and
// resolves or reopens comments. The comments and the selection belong to the workspace.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "writer/WriterPanelParts.h"
#include "writer/WriterRecords.h"

class ErrorText;
class LinkButton;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class WriterStore;

class WriterCommentsPanel : public QWidget {
    Q_OBJECT

public:
    // Run before a new comment is sent (an editor's pending edits are saved first); false stops it.
    using BeforeComment = std::function<QCoro::Task<bool>()>;
    // The editor's current blocks, in document order.
    using Blocks = std::function<QList<WriterBlock>()>;
    // The longest comment, in characters as the user sees them.
    static constexpr qsizetype limit = 2000;

    // `store` outlives the panel. `comments` is the document's loaded list, in the server's order
    // followed by the ones added since; `target` is the selected block (none: every block). The
    // panel only appends the comments the server created and replaces the ones it updated.
    WriterCommentsPanel(WriterStore &store, QString docId, Blocks blocks, WriterBinding<QList<WriterComment>> comments,
                        WriterBinding<std::optional<QString>> target, bool canComment, BeforeComment beforeComment,
                        QWidget *parent = nullptr);

    const QString &draft() const { return m_draft; }
    // Keeps the first `limit` characters.
    void setDraft(const QString &draft);
    bool showResolved() const { return m_showResolved; }
    void setShowResolved(bool show);
    bool busy() const { return m_busy; }
    const std::optional<QString> &problem() const { return m_problem; }

    // Sends the trimmed draft as a new comment on the selected block.
    QCoro::Task<> submit();
    // Resolves an open comment, reopens a resolved one.
    QCoro::Task<> resolve(WriterComment comment);
    // Draws again from the bindings; the workspace calls it after it changed the comments, the
    // selection or the blocks itself.
    void refresh();

    // The comments listed: in list order, resolved ones only with `showResolved`, and only the
    // selected block's while one is selected.
    static QList<WriterComment> visible(const QList<WriterComment> &comments, bool showResolved,
                                        const std::optional<QString> &target);
    // Resolved comments of the whole document.
    static int resolvedCount(const QList<WriterComment> &comments);
    // The block's excerpt, or "Removed text" for a block that is no longer there.
    static QString excerpt(const QHash<QString, WriterBlock> &byId, const QString &blockId);

Q_SIGNALS:
    // Any of the panel's own state changed.
    void changed();

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildComposer();
    QWidget *commentRow(const WriterComment &comment, const QHash<QString, WriterBlock> &byId, bool blockSelected);
    QWidget *rowTitle(const WriterComment &comment, QWidget *row);
    void setTarget(const std::optional<QString> &target);
    // The composer's button and the panel's own state, without rebuilding the rows.
    void refreshControls();
    void clearRows();

    QPointer<WriterStore> m_store;
    QString m_docId;
    Blocks m_blocks;
    WriterBinding<QList<WriterComment>> m_comments;
    WriterBinding<std::optional<QString>> m_target;
    bool m_canComment;
    BeforeComment m_beforeComment;

    QString m_draft;
    bool m_showResolved = false;
    bool m_busy = false;
    std::optional<QString> m_problem;

    QWidget *m_header = nullptr;
    QLabel *m_on = nullptr;
    QLabel *m_hint = nullptr;
    QWidget *m_composer = nullptr;
    QPlainTextEdit *m_editor = nullptr;
    QPushButton *m_send = nullptr;
    QLabel *m_readOnly = nullptr;
    LinkButton *m_resolvedToggle = nullptr;
    ErrorText *m_problemText = nullptr;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowColumn = nullptr;
    QLabel *m_empty = nullptr;
};
