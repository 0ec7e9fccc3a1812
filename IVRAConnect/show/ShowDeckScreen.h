// ShowDeckScreen: one presentation while it opens and once it is open: a spinner while it loads,
// the failure with the way back, or, by the user's access, the read-only viewer or the editor
// workspace with a new editor that saves 1.2 s after the last change.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "show/ShowRecords.h"

class APIClient;
class QStackedLayout;
class ShowImages;
class ShowViewer;
class ShowWorkspace;

class ShowDeckScreen : public QWidget {
    Q_OBJECT

public:
    // Starts loading at once. `api` and `images` outlive the screen.
    ShowDeckScreen(APIClient &api, const QString &id, ShowImages &images, QWidget *parent = nullptr);

    const QString &id() const { return m_id; }
    // None until the presentation is loaded.
    const std::optional<ShowPresentation> &deck() const { return m_deck; }
    // Why the load failed.
    const std::optional<QString> &problem() const { return m_problem; }
    // The viewer or the workspace, once the presentation is loaded.
    ShowViewer *viewer() const;
    ShowWorkspace *workspace() const;

Q_SIGNALS:
    // Back to the presentations list.
    void closed();

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> load();
    QWidget *loading();
    QWidget *failed();
    void showLoaded();

    APIClient &m_api;
    const QString m_id;
    ShowImages &m_images;
    std::optional<ShowPresentation> m_deck;
    std::optional<QString> m_problem;
    QStackedLayout *m_pages;
    QPointer<ShowViewer> m_viewer;
    QPointer<ShowWorkspace> m_workspace;
};
