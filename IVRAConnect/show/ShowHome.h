// ShowHome: the presentation app's home: it owns the presentations list store and the slide
// picture cache for as long as the app's screen is up, and shows the list until a presentation
// is opened, then that presentation's deck screen until it is closed. Each opening makes a new
// deck screen and each return a new list, which loads again.
#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

class APIClient;
class QVBoxLayout;
class ShowDeckScreen;
class ShowImages;
class ShowList;
class ShowStore;

class ShowHome : public QWidget {
    Q_OBJECT

public:
    // `api` outlives the home.
    explicit ShowHome(APIClient &api, QWidget *parent = nullptr);
    ~ShowHome() override;

    ShowStore &store() const { return *m_store; }
    ShowImages &images() const { return *m_images; }

    // The id of the open presentation; none while the list shows.
    const std::optional<QString> &openId() const { return m_open; }
    void setOpen(const std::optional<QString> &id);
    // Closes the open presentation: the list comes back and the store loads again.
    void close();

    // The list while no presentation is open, else null.
    ShowList *list() const;
    // The open presentation's screen, else null.
    ShowDeckScreen *deckScreen() const;

private:
    void showOpen();

    APIClient &m_api;  // for the deck screens it makes
    ShowStore *m_store;
    ShowImages *m_images;
    std::optional<QString> m_open;
    QVBoxLayout *m_column;
    QPointer<ShowList> m_list;
    QPointer<ShowDeckScreen> m_deck;
};
