// ShowList: the first screen of the presentation app: a form that creates a presentation with a
// title and a theme, and the presentations the user owns or that were shared with them, as cards
// with their cover, searched by title or owner, opened by a click and, for their owners, deleted
// after a question.
#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QScrollArea>
#include <optional>

#include "show/ShowRecords.h"

class ErrorText;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ShowCardGrid;
class ShowImages;
class ShowLogic;
class ShowStore;

class ShowList : public QScrollArea {
    Q_OBJECT

public:
    // Loads the list at once. The stores outlive the list; without `logic` the shared one names
    // the themes.
    ShowList(ShowStore &store, ShowImages &images, QWidget *parent = nullptr, ShowLogic *logic = nullptr);

    ShowStore &store() const { return m_store; }
    // A create request is under way.
    bool creating() const { return m_creating; }
    // Why the last create failed.
    const std::optional<QString> &createError() const { return m_createError; }

    // Creates a presentation from the form's title (trimmed, at most 160 characters) and theme,
    // then opens it; nothing while the title is blank or a create runs.
    void create();
    // The card of one presentation.
    QWidget *card(const ShowSummary &summary);

    // "Edited " and the date and time, abbreviated.
    static QString edited(const QDateTime &updatedAt);
    // "1 slide", "0 slides", "12 slides".
    static QString slideCount(qint64 count);

Q_SIGNALS:
    // The user opens this presentation, or created it.
    void open(const QString &id);

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *header();
    QWidget *createForm(ShowLogic &logic);
    QWidget *decksSection();
    QWidget *emptyState();
    QCoro::Task<> createDeck(QString title, QString themeId);
    void setCreating(bool creating, const std::optional<QString> &error);
    void showCreate();
    void showDecks();
    void paintDoneSymbol();

    ShowStore &m_store;
    ShowImages &m_images;
    bool m_creating = false;
    std::optional<QString> m_createError;

    QLineEdit *m_title = nullptr;
    QComboBox *m_theme = nullptr;
    QPushButton *m_create = nullptr;
    ErrorText *m_createProblem = nullptr;
    ErrorText *m_problem = nullptr;
    QWidget *m_done = nullptr;
    QLabel *m_doneSymbol = nullptr;
    QLabel *m_doneText = nullptr;
    QLineEdit *m_search = nullptr;
    QWidget *m_cards = nullptr;
    ShowCardGrid *m_grid = nullptr;
    QLabel *m_noMatch = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_loading = nullptr;
    // The card of each loaded presentation, made again when its summary changes.
    QHash<QString, std::pair<ShowSummary, QWidget *>> m_made;
};
