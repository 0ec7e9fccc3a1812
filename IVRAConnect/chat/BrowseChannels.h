// BrowseChannels: the sheet of the organization's public channels, as the server lists them,
// with a button to open each one the user belongs to and to join each other one.
#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <memory>
#include <optional>

#include "service/ChatRecords.h"

class ChatNavigation;
class ChatStore;
class ErrorText;
class ProgressSpinner;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class SheetTasks;

class BrowseChannels : public QDialog {
    Q_OBJECT

public:
    BrowseChannels(ChatNavigation *navigation, QWidget *parent = nullptr);
    ~BrowseChannels() override;

    // None until the list has come.
    const std::optional<QList<Conversation>> &channels() const { return m_channels; }
    // The last failure, of the load or of a join.
    const std::optional<QString> &error() const { return m_error; }
    // The channel rows shown, in order.
    QList<QWidget *> rows() const { return m_rows; }

    static constexpr int sheetWidth = 460;
    static constexpr int margin = 22;
    static constexpr int listHeight = 280;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> load();
    void open(const Conversation &channel);
    static QCoro::Task<> join(QPointer<BrowseChannels> sheet, std::shared_ptr<SheetTasks> tasks,
                              QPointer<ChatStore> store, QString channelId);
    QWidget *buildRow(const Conversation &channel);
    void rebuildRows();
    void refresh();

    QPointer<ChatNavigation> m_navigation;
    std::shared_ptr<SheetTasks> m_tasks;
    std::optional<QList<Conversation>> m_channels;
    // Whether the load came back with the list; a failed or cancelled load leaves an empty list.
    bool m_loaded = false;
    std::optional<QString> m_error;
    bool m_shown = false;

    QLabel *m_title;
    QScrollArea *m_list;
    QVBoxLayout *m_listColumn;
    ProgressSpinner *m_loading;
    QLabel *m_empty;
    QList<QWidget *> m_rows;
    ErrorText *m_errorLine;
    QPushButton *m_done;
};
