// UploadList: the files attached to the message being written, one chip each with its picture,
// name and state, Retry for a failed upload and a button to remove it, under the uploads' last
// error. It shows what Uploads holds and changes it only through Uploads.
#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>

class ChatNavigation;
class ChatStore;
class ErrorText;
class QHBoxLayout;
class QScrollArea;
class Uploads;

class UploadList : public QWidget {
    Q_OBJECT

public:
    // The widest a chip's name and state may be.
    static constexpr int textWidth = 170;
    static constexpr int previewSide = 30;

    UploadList(Uploads *uploads, QString conversationId, ChatNavigation *navigation, QWidget *parent = nullptr);

    // The chips in the order of the items; each has the property "uploadId".
    QList<QWidget *> chips() const;

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void refreshError();
    ChatStore *chat() const;

    QPointer<Uploads> m_uploads;
    const QString m_conversationId;
    QPointer<ChatNavigation> m_navigation;
    QWidget *m_errorRow;
    ErrorText *m_errorText;
    QScrollArea *m_scroll;
    QHBoxLayout *m_strip;
    QHash<QUuid, QWidget *> m_chips;
};
