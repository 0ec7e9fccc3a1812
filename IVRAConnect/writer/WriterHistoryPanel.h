// WriterHistoryPanel: the stored versions of an open document, newest first; any one of them shown
// read-only below its row, and, for who may edit, put back as the document's text.
#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "writer/WriterRecords.h"

class ErrorText;
class ProgressSpinner;
class QLabel;
class QVBoxLayout;
class WriterImages;
class WriterStore;

class WriterHistoryPanel : public QWidget {
    Q_OBJECT

public:
    // The version of the open document that the workspace's saver holds at the moment of the call.
    using CurrentVersion = std::function<qint64()>;
    // Gets the document a restore returned; it may run after the panel has gone.
    using Restored = std::function<void(const WriterDocument &)>;

    // The panel's texts the workspace and the tests meet.
    static const QString &explanationText();
    static const QString &busyText();

    // `store` outlives the panel; `images` is the workspace's loader of this document's images.
    // `refreshKey` is the time of the workspace's last successful save; `canRestore` whether the
    // user may edit; `busyReason` why restoring must wait (busyText() while the saver holds
    // anything unsaved). Starts loading the list.
    WriterHistoryPanel(WriterStore &store, QString docId, QDateTime refreshKey, bool canRestore,
                       std::optional<QString> busyReason, CurrentVersion currentVersion, WriterImages *images,
                       Restored onRestored, QWidget *parent = nullptr);

    // A new key loads the list again; a load under way is dropped.
    void setRefreshKey(const QDateTime &key);
    void setCanRestore(bool canRestore);
    void setBusyReason(const std::optional<QString> &reason);

    // None until the first load succeeded.
    const std::optional<QList<WriterVersionSummary>> &versions() const { return m_versions; }
    const std::optional<WriterVersion> &preview() const { return m_preview; }
    const std::optional<QString> &problem() const { return m_problem; }

    // Shows the version below its row, or hides it when it is the one shown.
    QCoro::Task<> toggle(WriterVersionSummary version);
    // Puts the document back to the version, sending the saver's version of this moment.
    QCoro::Task<> restore(WriterVersionSummary version);

    // A row's second line: "<savedBy> · <words> words · “<title>”".
    static QString detail(const WriterVersionSummary &version);

Q_SIGNALS:
    // Any of the state above changed.
    void changed();

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> load();
    QWidget *row(const WriterVersionSummary &version, bool latest);
    QWidget *rowControls(const WriterVersionSummary &version, bool latest, QWidget *row);
    QWidget *previewArea(const WriterVersion &version, QWidget *row);
    // The problem, the loading and empty states and the texts above the rows.
    void refreshStatus();
    void rebuildRows();

    QPointer<WriterStore> m_store;
    QString m_docId;
    QDateTime m_refreshKey;
    bool m_canRestore;
    std::optional<QString> m_busyReason;
    CurrentVersion m_currentVersion;
    QPointer<WriterImages> m_images;
    Restored m_onRestored;

    std::optional<QList<WriterVersionSummary>> m_versions;
    std::optional<WriterVersion> m_preview;
    std::optional<QString> m_problem;
    quint64 m_loadGeneration = 0;

    ErrorText *m_problemText = nullptr;
    ProgressSpinner *m_loading = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_explanation = nullptr;
    QLabel *m_busy = nullptr;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowColumn = nullptr;
};
