// SearchParts: the search model and its panel handed to the main window, over the application model.
#include "shell/SearchParts.h"

#include "chat/ChatStore.h"
#include "settings/SearchPanel.h"
#include "shell/AppModel.h"

namespace {

ChatStore *chatOf(const AppModel *model)
{
    return model ? model->chat() : nullptr;
}

} // namespace

AppSearchNavigation::AppSearchNavigation(AppModel *model, QObject *parent) : SearchNavigation(parent), m_model(model)
{
}

void AppSearchNavigation::go(const QString &conversationId)
{
    if (m_model)
        m_model->navigation()->go(Place {Section::chat, conversationId});
}

QCoro::Task<> AppSearchNavigation::openDirect(QString userId)
{
    if (!m_model)
        co_return;
    co_await m_model->openDirect(std::move(userId));
}

AppSearch::AppSearch(QObject *parent) : SearchModelInterface(parent), m_model(new SearchModel(this))
{
    connect(m_model, &SearchModel::queryChanged, this, &SearchModelInterface::queryChanged);
    connect(m_model, &SearchModel::isOpenChanged, this, &SearchModelInterface::isOpenChanged);
    connect(m_model, &SearchModel::focusReleased, this, &SearchModelInterface::focusReleased);
}

QString AppSearch::query() const { return m_model->query(); }
void AppSearch::setQuery(const QString &query) { m_model->setQuery(query); }
bool AppSearch::isOpen() const { return m_model->isOpen(); }
void AppSearch::setOpen(bool open) { m_model->setOpen(open); }
bool AppSearch::handle(SearchField::Command command) { return m_model->handle(command); }

void AppSearch::attach(AppModel *model)
{
    if (model != m_app) {
        disconnect(m_chatChanged);
        delete m_navigation;
        m_app = model;
        m_navigation = model ? new AppSearchNavigation(model, this) : nullptr;
        if (model)
            m_chatChanged = connect(model, &AppModel::chatChanged, this, &AppSearch::followChat);
    }
    followChat();
}

void AppSearch::followChat()
{
    m_model->attach(chatOf(m_app), m_navigation);
}

void installSearchParts(MainViewParts &parts)
{
    parts.searchModel = [](QObject *parent) -> SearchModelInterface * { return new AppSearch(parent); };
    parts.searchPanel = [](SearchModelInterface *search, AppModel *model, QWidget *parent) -> QWidget * {
        auto *own = qobject_cast<AppSearch *>(search);
        if (!own)
            return nullptr;
        return new SearchPanel(own->model(), chatOf(model), model->images(), parent);
    };
}
