// NoteFiles: the attachments section of an open note: open, save, remove and attach files.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "notebook/NoteRecords.h"
#include "viewkit/FilePreview.h"

class NotebookStore;
class ErrorText;
class QLabel;
class QPushButton;
class QVBoxLayout;

class NoteFiles : public QWidget {
    Q_OBJECT

public:
    using Changed = std::function<void(const Note &)>;

    NoteFiles(NotebookStore *store, const Note &note, bool canEdit, Changed changed, QWidget *parent = nullptr);
    // Closes the preview sheet with the section.
    ~NoteFiles() override;

    void setNote(const Note &note, bool canEdit);

    const std::optional<QString> &problem() const { return m_problem; }
    // An upload is running; "Attach a file…" waits for it.
    bool busy() const { return m_busy; }
    // The preview sheet while it is up.
    FilePreview *preview() const { return m_preview; }

    // "photo" for a picture, else "doc.richtext".
    static QString symbol(const NoteAttachment &file);
    // The size and the upload day: "2 KB, Dec 1, 2026".
    static QString detail(const NoteAttachment &file);
    // The content types the open dialog offers.
    static const QStringList &pickTypes();
    // How many characters of the file name are sent.
    static constexpr qsizetype nameLimit = 160;
    // The widest a file's name is drawn, in pixels.
    static constexpr int nameWidth = 280;

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void refresh();
    QWidget *fileRow(const NoteAttachment &file);
    void open(const NoteAttachment &file);
    void saveCopy(const NoteAttachment &file);
    void attach();
    void showPreview(const QUrl &file, const QString &name);

    static QCoro::Task<> openTask(QPointer<NoteFiles> self, QPointer<NotebookStore> store, QString noteId,
                                  QString fileId, QString name);
    static QCoro::Task<> saveTask(QPointer<NoteFiles> self, QPointer<NotebookStore> store, QString noteId,
                                  QString fileId, QString target);
    static QCoro::Task<> removeTask(QPointer<NoteFiles> self, QPointer<NotebookStore> store, Changed changed,
                                    QString noteId, QString fileId);
    static QCoro::Task<> uploadTask(QPointer<NoteFiles> self, QPointer<NotebookStore> store, Changed changed,
                                    QString noteId, QByteArray bytes, QByteArray contentType, QString name);

    const QPointer<NotebookStore> m_store;
    Note m_note;
    bool m_canEdit;
    Changed m_changed;
    std::optional<QString> m_problem;
    bool m_busy = false;
    QPointer<FilePreview> m_preview;

    QWidget *m_rows;
    QVBoxLayout *m_rowColumn;
    QLabel *m_empty;
    QWidget *m_attachArea;
    QPushButton *m_attach;
    ErrorText *m_problemText;
};
