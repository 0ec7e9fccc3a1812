// WriterWorkspace: one loaded text document, read or edited. It owns the document's editing
// model, saver and image loader, lets the user's access decide between the editor and the
// read-only view, saves every edit through the saver, shows the save state, the conflict and the
// restore notice, loads the comments and counts them per block, and hosts the comments, history
// and sharing panels beside the text. Its top bar leads back to the list, exports and prints.
// Nothing unsaved is left behind: every way out saves first and stays when that fails.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "writer/WriterAutosave.h"
#include "writer/WriterDocumentPage.h"
#include "writer/WriterRecords.h"

class ErrorText;
class WriterBanners;
class QBoxLayout;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class WriterEditorModel;
class WriterEditorView;
class WriterImages;
class WriterReadView;
class WriterStore;

class WriterWorkspace : public QWidget, public WriterLeaveCheck {
    Q_OBJECT

public:
    // The longest title, in characters as the user sees them.
    static constexpr qsizetype titleLimit = 160;

    // `store` outlives the workspace; the page (the parent, when it is one) holds the restore notice.
    WriterWorkspace(WriterStore &store, const WriterDocument &doc, WriterPageCallbacks callbacks,
                    QWidget *parent = nullptr);
    ~WriterWorkspace() override;

    // The page's factory.
    static QWidget *make(const WriterDocument &doc, WriterStore &store, WriterPageCallbacks callbacks, QWidget *parent);

    bool canEdit() const { return m_canEdit; }
    bool canComment() const { return m_canComment; }
    // The title being edited, trimmed; the loaded title when that is blank.
    QString name() const;
    // Open comments per block id.
    QHash<QString, int> counts() const;
    QString statusText() const;
    const QString &tab() const { return m_tab; }
    void setTab(const QString &tab);
    const std::optional<QString> &target() const { return m_target; }
    const std::optional<QList<WriterComment>> &comments() const { return m_comments; }
    const std::optional<QString> &copied() const { return m_copied; }

    WriterEditorModel &model() const { return *m_model; }
    WriterAutosave &saver() const { return *m_saver; }
    WriterImages &images() const { return *m_images; }

    // Runs `then` once nothing is left unsaved; stays (the banners say why) when the save fails.
    QCoro::Task<> leave(std::function<void()> then);
    // The routes that take the whole screen away: saves first, and asks before dropping what
    // could not be saved.
    bool mayLeave() override;

    // The conflict banner's buttons.
    void copyMyText();
    QCoro::Task<> reload();
    // The top bar's buttons.
    void exportAs(const QString &extension);
    QCoro::Task<> print();

    static QString copiedText();
    static QString busyReasonText();
    // The text the conflict copy puts on the clipboard when the logic script gives none.
    static QString joinedText(const QString &title, const QList<WriterBlock> &blocks);

Q_SIGNALS:
    // Tab, target, comments, copied or the reload's failure changed.
    void stateChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void wire();
    QCoro::Task<> loadComments();
    QWidget *buildEditorColumn(const WriterDocument &doc);
    QWidget *buildStatusLine(const WriterDocument &doc);
    QWidget *buildSidePanel();
    void refreshBanners();
    void refreshStatus();
    void refreshPanel();
    void refreshCounts();
    QWidget *commentsArea();
    void openComments(const QString &blockId);
    std::optional<QString> notice() const;
    void clearNotice();

    WriterStore &m_store;
    const WriterDocument m_doc;
    WriterPageCallbacks m_callbacks;
    const bool m_canEdit;
    const bool m_canComment;
    std::shared_ptr<WriterEditorModel> m_model;
    std::shared_ptr<WriterAutosave> m_saver;
    std::unique_ptr<WriterImages> m_images;

    QString m_tab = QStringLiteral("comments");
    std::optional<QString> m_target;
    std::optional<QString> m_copied;
    std::optional<QString> m_reloadProblem;
    QList<WriterShare> m_sharedWith;
    std::optional<QString> m_publicPath;
    std::optional<QList<WriterComment>> m_comments;
    std::optional<QString> m_commentsProblem;
    bool m_commentsAsked = false;
    bool m_deciding = false;

    WriterBanners *m_banners = nullptr;
    QLabel *m_words = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_saveNow = nullptr;
    QLineEdit *m_title = nullptr;
    QPointer<WriterEditorView> m_editor;
    QPointer<WriterReadView> m_reader;
    QButtonGroup *m_tabs = nullptr;
    QScrollArea *m_panelArea = nullptr;
    QString m_panelShown;
};
