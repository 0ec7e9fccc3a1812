// CallsTab: the calls section: a header with the filter and "New call", and the call history
// grouped by day, with a call-back button on every row and "Load more" at the end.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "calls/CallHistory.h"

class CallStore;
class ChatStore;
class ErrorText;
class ImageCache;
class NewCallSheet;
class ProgressSpinner;
class QAbstractButton;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

class CallsTab : public QWidget {
    Q_OBJECT

public:
    CallsTab(CallStore *calls, ChatStore *chat, std::function<void()> showCallWindow, ImageCache *images,
             QWidget *parent = nullptr);

    CallHistory *history() const { return m_history; }
    // The new-call sheet while it is open.
    NewCallSheet *newCallSheet() const;
    void openNewCall();

    // The content area's texts.
    static const QString callsOff;
    static const QString noMissedCalls;
    static const QString noCalls;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildPlaceholder();
    QWidget *buildError();
    QWidget *buildList();
    QWidget *row(const CallHistoryItem &item);
    void refresh();
    void rebuildList();

    CallHistory *m_history;
    QPointer<CallStore> m_calls;
    QPointer<ChatStore> m_chat;
    std::function<void()> m_showCallWindow;
    ImageCache *m_images;
    bool m_started = false;
    QPointer<NewCallSheet> m_sheet;

    QWidget *m_header;
    QWidget *m_divider;
    QAbstractButton *m_all;
    QAbstractButton *m_missed;
    QPushButton *m_newCall;
    QStackedWidget *m_content;
    QWidget *m_placeholder;
    QLabel *m_placeholderSymbol;
    QLabel *m_placeholderText;
    ProgressSpinner *m_spinner;
    QWidget *m_errorPage;
    ErrorText *m_error;
    QScrollArea *m_list;
    QVBoxLayout *m_sections;
};
