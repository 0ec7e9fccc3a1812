// ConversationFiles: the attachment work of one conversation screen: downloading an attachment
// into our private cache (once; later looks reuse the file), showing it in the preview sheet,
// saving a copy where the user chooses, and the last failure for the screen's error row.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "chat/FileActions.h"
#include "service/ChatRecords.h"

class ChatNavigation;
class ErrorText;
class FilePreview;

class ConversationFiles : public QObject {
    Q_OBJECT

public:
    // Dialogs and the preview sheet open over `host`'s window.
    ConversationFiles(ChatNavigation *navigation, QWidget *host);

    // The cache file of an attachment: <private folder>/attachments/<id>/<file name>, both
    // cleaned to one path component. Makes the folders; throws APIError when they cannot be had.
    static QString cachePath(const Attachment &attachment);

    // A local file with the attachment's bytes: the cached one, else downloaded with the user's
    // authorization and written in one step. Throws the download's or the write's failure.
    QCoro::Task<QString> download(Attachment attachment);
    // Downloads, then shows the file in the preview sheet; a failure goes to fileError.
    void preview(const Attachment &attachment);
    // Asks where to save; then downloads and replaces the chosen file in one step. Cancelling
    // does nothing; a failure goes to fileError and leaves any old file as it was.
    void save(const Attachment &attachment);
    // The two above, for the message rows.
    FileActions actions();

    const std::optional<QString> &fileError() const { return m_fileError; }
    void dismissError();
    // The preview sheet while it is open.
    FilePreview *previewSheet() const;

    // The row under the messages that shows fileError with "Dismiss"; hidden while there is none.
    QWidget *makeErrorRow(QWidget *parent);

Q_SIGNALS:
    void fileErrorChanged();
    void previewChanged();

private:
    QCoro::Task<> runPreview(Attachment attachment);
    QCoro::Task<> runSave(Attachment attachment, QString target);
    void fail(const QString &lead, const Attachment &attachment, const std::exception &error);

    QPointer<ChatNavigation> m_navigation;
    QPointer<QWidget> m_host;
    std::optional<QString> m_fileError;
    QPointer<FilePreview> m_preview;
};
