// SearchPanel: the floating results of the global search under the title bar's field: a hint
// before anything is typed, the groups People, Chats and Messages with the selected row
// highlighted, the no-match and error lines, and a footer with the keyboard hint and a spinner.
#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "settings/SearchModel.h"

class ChatStore;
class ErrorText;
class ImageCache;
class ProgressSpinner;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// One result: the whole row is a button that opens it; the pointer entering it selects it.
class SearchResultRow : public QAbstractButton {
    Q_OBJECT

public:
    SearchResultRow(SearchModel::Result result, int position, QWidget *parent);

    const SearchModel::Result &result() const { return m_result; }
    int position() const { return m_position; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

Q_SIGNALS:
    void entered(int position);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;

private:
    SearchModel::Result m_result;
    int m_position;
    bool m_selected = false;
};

class SearchPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = 520;
    static constexpr int maximumListHeight = 420;

    // The store gives the presence of people and the names of the messages' conversations.
    SearchPanel(SearchModel *search, ChatStore *chat, ImageCache *images, QWidget *parent = nullptr);

    // What is on screen, for tests.
    QLabel *emptyHint() const { return m_hint; }
    QScrollArea *scrollArea() const { return m_scroll; }
    QList<SearchResultRow *> rows() const { return m_rows; }
    // The group headings shown, in order.
    QStringList headings() const;
    QLabel *noMatchLine() const { return m_noMatch; }
    ErrorText *errorLine() const { return m_error; }
    ProgressSpinner *spinner() const { return m_spinner; }
    QLabel *keyHint() const { return m_keyHint; }

    // "Nothing matches “<query>”." with the query as typed.
    static QString noMatchText(const QString &query);

    // Always the panel's width (with the room of its shadow), as tall as its content.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh(bool rebuild = false);
    void rebuildBody();
    void addGroup(const QString &title, const QList<SearchModel::Result> &results, int &position);
    QWidget *rowContent(const SearchModel::Result &result, QWidget *parent);
    void refreshSelection();
    void fitList();
    // Queued, so that the panel is not taken down inside its own event.
    void openLater(const SearchModel::Result &result);

    QPointer<SearchModel> m_search;
    QPointer<ChatStore> m_chat;
    ImageCache *m_images;

    QWidget *m_card = nullptr;
    QLabel *m_hint = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QList<SearchResultRow *> m_rows;
    QLabel *m_noMatch = nullptr;
    ErrorText *m_error = nullptr;
    ProgressSpinner *m_spinner = nullptr;
    QLabel *m_keyHint = nullptr;

    // What the body was last built from.
    struct Shown {
        bool empty = true;
        QList<SearchModel::Result> results;
        QString query;
        bool loading = false;
        std::optional<QString> error;
        friend bool operator==(const Shown &, const Shown &) = default;
    };
    std::optional<Shown> m_shown;
    bool m_building = false;
};
