// NewCallSheet: calls anyone in the people directory: a search that waits for the typing to
// pause, and per person a voice and a video button that fetch the direct conversation, put it
// first in the chat list and start the call while the sheet closes.
#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "service/ChatRecords.h"

class CallStore;
class ChatStore;
class DirectorySearch;
class ErrorText;
class ImageCache;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

class NewCallSheet : public QDialog {
    Q_OBJECT

public:
    NewCallSheet(CallStore *calls, ChatStore *chat, std::function<void()> showCallWindow, ImageCache *images,
                 QWidget *parent = nullptr);

    const QString &query() const { return m_query; }
    const QList<DirectoryPerson> &people() const { return m_people; }
    const std::optional<QString> &error() const { return m_error; }

    // Fetches the direct conversation with the person and starts a call of `kind` in it.
    void call(const DirectoryPerson &person, const QString &kind);

    static constexpr std::chrono::milliseconds searchDelay {200};
    static constexpr int sheetWidth = 400;
    static constexpr int listHeight = 240;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setQuery(const QString &query);
    void scheduleSearch();
    static QCoro::Task<> callTask(QPointer<NewCallSheet> sheet, QPointer<CallStore> calls, QPointer<ChatStore> chat,
                                  std::function<void()> showCallWindow, QString userId, QString kind);
    void rebuildRows();

    QPointer<CallStore> m_calls;
    QPointer<ChatStore> m_chat;
    std::function<void()> m_showCallWindow;
    ImageCache *m_images;

    QString m_query;
    QList<DirectoryPerson> m_people;
    std::optional<QString> m_error;

    bool m_shown = false;
    DirectorySearch *m_directory;

    QLineEdit *m_search;
    QScrollArea *m_list;
    QVBoxLayout *m_rows;
    ErrorText *m_errorLine;
};
