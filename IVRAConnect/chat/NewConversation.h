// NewConversation: the sheet that starts a direct chat, a group or (for staff) a channel. It
// searches the people directory as the user types, keeps the people picked as chips, and sends
// the create request of its mode.
#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "service/APIError.h"
#include "service/ChatRecords.h"

class ChatNavigation;
class ChatStore;
class DirectorySearch;
class ErrorText;
class FlowChips;
class ProminentButton;
class ProgressSpinner;
class QAbstractButton;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollArea;
class QVBoxLayout;
class SheetTasks;

class NewConversation : public QDialog {
    Q_OBJECT

public:
    NewConversation(ChatNavigation *navigation, bool startAsChannel, QWidget *parent = nullptr);
    ~NewConversation() override;

    // The sheet's state.
    bool isStaff() const;
    bool channel() const { return m_channel; }
    const QString &query() const { return m_query; }
    const std::optional<QList<DirectoryPerson>> &people() const { return m_people; }
    const QList<DirectoryPerson> &selected() const { return m_selected; }
    const std::optional<APIError> &error() const { return m_error; }
    bool pending() const { return m_pending; }
    // The people the list offers: the directory's reply in its order, without the people picked
    // and, for a channel, without anyone who is not staff.
    QList<DirectoryPerson> candidates() const;
    // The candidate rows shown, in order.
    QList<QAbstractButton *> rows() const { return m_rows; }

    // The name a group is created with: the typed name without spaces and tabs at its ends, else
    // the first word of each picked person's name, joined by ", ".
    static QString groupName(const QString &typed, const QList<DirectoryPerson> &selected);
    // A membership kind as its badge shows it: each word with a capital first letter.
    static QString capitalized(const QString &kind);

    static constexpr std::chrono::milliseconds searchDelay {200};
    static constexpr int sheetWidth = 460;
    static constexpr int margin = 22;
    static constexpr int listHeight = 190;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildModePicker();
    QWidget *buildChannelForm();
    QWidget *buildPeople();
    QWidget *buildButtons();

    void setChannel(bool channel);
    void setQuery(const QString &query);
    void pick(const DirectoryPerson &person);
    void removePicked(const QString &userId);
    // Presses the create button.
    void start();

    // The directory search, 0.2 s after the query last changed; a later query supersedes it.
    void scheduleSearch();
    // The store's operation that makes the conversation of the sheet's mode.
    using Create = std::function<QCoro::Task<Conversation>(ChatStore *)>;
    static QCoro::Task<> run(QPointer<NewConversation> sheet, std::shared_ptr<SheetTasks> tasks,
                             QPointer<ChatStore> store, Create create);
    void createFailed(std::optional<APIError> error);

    void refresh();
    void rebuildRows();
    void orderTabs();

    QPointer<ChatNavigation> m_navigation;
    std::shared_ptr<SheetTasks> m_tasks;

    bool m_channel = false;
    QString m_query;
    std::optional<QList<DirectoryPerson>> m_people;
    // The failure of the last search, shown in place of the people.
    std::optional<QString> m_searchError;
    QList<DirectoryPerson> m_selected;
    std::optional<APIError> m_error;
    bool m_pending = false;

    bool m_shown = false;
    DirectorySearch *m_directory;

    QLabel *m_title;
    QWidget *m_modePicker;
    QButtonGroup *m_modes;
    QWidget *m_channelForm;
    QLineEdit *m_channelName;
    QLabel *m_nameError;
    QLineEdit *m_topic;
    QRadioButton *m_public;
    QRadioButton *m_private;
    QLabel *m_peopleLabel;
    QLineEdit *m_search;
    FlowChips *m_chips;
    QScrollArea *m_list;
    QVBoxLayout *m_listColumn;
    ProgressSpinner *m_loading;
    QLabel *m_nobody;
    ErrorText *m_listError;
    QList<QAbstractButton *> m_rows;
    QLineEdit *m_groupName;
    ErrorText *m_errorLine;
    ProminentButton *m_create;
};
