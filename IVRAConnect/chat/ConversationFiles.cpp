// ConversationFiles: the attachment cache, the preview sheet, saving and the error row.
#include "chat/ConversationFiles.h"

#include <QBoxLayout>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "chat/ChatNavigation.h"
#include "chat/ChatStore.h"
#include "service/APIError.h"
#include "viewkit/Buttons.h"
#include "viewkit/ErrorText.h"
#include "viewkit/FilePreview.h"
#include "viewkit/SuiteFiles.h"

// Fetches attachments for one conversation screen and reports what went wrong. Preview and save
// each start a coroutine that goes through download, which answers from the cache or asks the
// current ChatStore. Callers get no result back: they learn of the outcome from previewChanged and
// fileErrorChanged. The navigation, the host and the sheet are held as guarded pointers, because
// any of them may be gone when a download resumes.
ConversationFiles::ConversationFiles(ChatNavigation *navigation, QWidget *host)
    : QObject(host), m_navigation(navigation), m_host(host)
{
}

QString ConversationFiles::cachePath(const Attachment &attachment)
{
    const QString attachments = SuiteFiles::privateFolder(SuiteFiles::privateFolder(), QStringLiteral("attachments"));
    // One folder for each id keeps two attachments with the same file name apart.
    const QString folder = SuiteFiles::privateFolder(attachments, attachment.id);
    return SuiteFiles::fileIn(folder, attachment.fileName);
}

// The attachment is taken by value, so the coroutine owns its copy while it is suspended and the
// caller's may go.
QCoro::Task<QString> ConversationFiles::download(Attachment attachment)
{
    const QString file = cachePath(attachment);
    // Only a finished download is ever at this path: writes land there in one rename.
    if (SuiteFiles::isPlainFile(file))
        co_return file;
    ChatStore *chat = m_navigation ? m_navigation->chat() : nullptr;
    // Without a store the request counts as cancelled, which runPreview and runSave end quietly,
    // with no error row.
    if (!chat)
        throw RequestCancelled();
    const QByteArray bytes = co_await chat->downloadAttachment(attachment.id);
    // Whatever is there instead (a link) goes rather than being written through.
    QFile::remove(file);
    SuiteFiles::writeFile(file, bytes);
    co_return file;
}

void ConversationFiles::preview(const Attachment &attachment)
{
    // Dropping the task does not stop it: a QCoro coroutine runs on to its end without its Task
    // object.
    QCoro::Task<> task = runPreview(attachment);
    Q_UNUSED(task);
}

void ConversationFiles::save(const Attachment &attachment)
{
    const std::optional<QString> target =
        SuiteFiles::dialogs().chooseSaveLocation(m_host ? m_host->window() : nullptr, SuiteFiles::cleanName(attachment.fileName));
    // No choice or an empty path ends here, before anything is downloaded.
    if (!target || target->isEmpty())
        return;
    QCoro::Task<> task = runSave(attachment, *target);
    Q_UNUSED(task);
}

FileActions ConversationFiles::actions()
{
    // The message rows keep these callbacks and may call them after this object is gone, so each
    // one checks the guarded pointer first.
    const QPointer<ConversationFiles> self(this);
    return FileActions {
        [self](const Attachment &attachment) {
            if (self)
                self->preview(attachment);
        },
        [self](const Attachment &attachment) {
            if (self)
                self->save(attachment);
        },
        [self](const QString &attachmentId) {
            ChatStore *chat = self && self->m_navigation ? self->m_navigation->chat() : nullptr;
            return chat ? chat->attachmentURL(attachmentId) : QString();
        },
    };
}

QCoro::Task<> ConversationFiles::runPreview(Attachment attachment)
{
    const QPointer<ConversationFiles> self(this);
    QString file;
    try {
        file = co_await download(attachment);
    } catch (const RequestCancelled &) {
        co_return;
    } catch (const std::exception &error) {
        // This object may have been destroyed during the wait, and fail writes to its members.
        if (self)
            fail(QStringLiteral("Couldn't open "), attachment, error);
        co_return;
    }
    if (!self || !m_host)
        co_return;
    // The old sheet must close before the new one is assigned: its finished handler clears
    // m_preview and would otherwise wipe the pointer to the new sheet.
    if (m_preview)
        m_preview->close();
    m_preview = new FilePreview(QUrl::fromLocalFile(file), attachment.fileName, m_host->window());
    m_preview->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_preview, &QDialog::finished, this, [this] {
        m_preview = nullptr;
        Q_EMIT previewChanged();
    });
    m_preview->open();
    Q_EMIT previewChanged();
}

QCoro::Task<> ConversationFiles::runSave(Attachment attachment, QString target)
{
    const QPointer<ConversationFiles> self(this);
    try {
        const QString file = co_await download(attachment);
        // Written aside and renamed over the old file: a failure leaves that file as it was.
        SuiteFiles::copyFile(file, target);
    } catch (const RequestCancelled &) {
    } catch (const std::exception &error) {
        if (self)
            fail(QStringLiteral("Couldn't save "), attachment, error);
    }
}

// Keeps one failure, the latest. It stays through later successes until dismissError clears it.
void ConversationFiles::fail(const QString &lead, const Attachment &attachment, const std::exception &error)
{
    // Only an APIError adds its message. Another exception leaves just the lead and the name, as
    // in "Couldn't save plan.pdf. ".
    const auto *api = dynamic_cast<const APIError *>(&error);
    m_fileError = lead + attachment.fileName + QStringLiteral(". ") + (api ? api->message : QString());
    Q_EMIT fileErrorChanged();
}

FilePreview *ConversationFiles::previewSheet() const
{
    return m_preview;
}

void ConversationFiles::dismissError()
{
    if (!m_fileError)
        return;
    m_fileError.reset();
    Q_EMIT fileErrorChanged();
}

QWidget *ConversationFiles::makeErrorRow(QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("fileErrorRow"));
    auto *line = new QHBoxLayout(row);
    // The messages column already keeps 16 points on the left and 8 on the right.
    line->setContentsMargins(0, 4, 8, 4);
    line->setSpacing(8);
    auto *text = new ErrorText(QString(), row);
    text->setObjectName(QStringLiteral("fileError"));
    auto *dismiss = new LinkButton(QStringLiteral("Dismiss"), row);
    dismiss->setObjectName(QStringLiteral("dismissFileError"));
    connect(dismiss, &QPushButton::clicked, this, &ConversationFiles::dismissError);
    line->addWidget(text, 1);
    line->addWidget(dismiss, 0, Qt::AlignVCenter);

    const auto show = [this, row, text] {
        text->setText(m_fileError.value_or(QString()));
        row->setVisible(m_fileError.has_value());
    };
    // The row is the connection's context, so the lambda, which uses the row and its text, is
    // disconnected when the row is destroyed.
    connect(this, &ConversationFiles::fileErrorChanged, row, show);
    // Sets the first state, since a row made now has seen no signal yet.
    show();
    return row;
}
