// SearchParts: global search in the main window: the search model behind the title bar's field,
// over a navigation that follows the application model, and its results panel.
#pragma once

#include "settings/SearchModel.h"
#include "shell/MainViewParts.h"

class AppModel;

// The search's view of the application model; it goes with its parent.
class AppSearchNavigation final : public SearchNavigation {
    Q_OBJECT

public:
    AppSearchNavigation(AppModel *model, QObject *parent);

    void go(const QString &conversationId) override;
    QCoro::Task<> openDirect(QString userId) override;

private:
    QPointer<AppModel> m_model;
};

// The main window's search: the model with the application's chat store and navigation.
class AppSearch final : public SearchModelInterface {
    Q_OBJECT

public:
    explicit AppSearch(QObject *parent = nullptr);

    SearchModel *model() const { return m_model; }

    QString query() const override;
    void setQuery(const QString &query) override;
    bool isOpen() const override;
    void setOpen(bool open) override;
    bool handle(SearchField::Command command) override;
    // Follows the model's chat store from now on: a store made later is searched too.
    void attach(AppModel *model) override;

private:
    void followChat();

    SearchModel *m_model;
    QPointer<AppModel> m_app;
    AppSearchNavigation *m_navigation = nullptr;
    QMetaObject::Connection m_chatChanged;
};

// Installs the search model and its results panel into `parts`.
void installSearchParts(MainViewParts &parts);
