/*
 * Loads one presentation and then shows the page that fits the outcome. The constructor puts up a
 * spinner page and starts load, which leaves either a presentation in m_deck or a message in
 * m_problem; showLoaded reads these to choose between the viewer, the editing workspace and the
 * failure page. Closing from any of those three comes out as this screen's closed signal.
 */
#include "show/ShowDeckScreen.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <chrono>

#include "service/APIError.h"
#include "show/ShowEditor.h"
#include "show/ShowStore.h"
#include "show/ShowViewer.h"
#include "show/ShowWorkspace.h"
#include "viewkit/ErrorText.h"
#include "viewkit/FailureText.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/Shade.h"

ShowDeckScreen::ShowDeckScreen(APIClient &api, const QString &id, ShowImages &images, QWidget *parent)
    : QWidget(parent), m_api(api), m_id(id), m_images(images)
{
    setObjectName(QStringLiteral("showDeckScreen"));
    m_pages = new QStackedLayout(this);
    m_pages->addWidget(loading());
    // The coroutine starts at once and runs on after the task object is dropped. The stack and its
    // first page must exist before this, since load may reach showLoaded without ever suspending.
    QCoro::Task<> opening = load();
    Q_UNUSED(opening);
}

ShowViewer *ShowDeckScreen::viewer() const
{
    return m_viewer;
}

ShowWorkspace *ShowDeckScreen::workspace() const
{
    return m_workspace;
}

QCoro::Task<> ShowDeckScreen::load()
{
    // The screen can be destroyed while the request is under way, so after the wait no member may
    // be touched until this pointer has been checked.
    const QPointer<ShowDeckScreen> self(this);
    try {
        std::optional<ShowPresentation> deck = co_await ShowStore::fetch(m_api, m_id);
        if (!self)
            co_return;
        if (deck)
            m_deck = std::move(deck);
        else
            // A reply without a presentation would leave the spinner turning for good.
            m_problem = QStringLiteral("This presentation is no longer available.");
    } catch (const RequestCancelled &) {
        // Returns without using any member, so it needs no check of the pointer, and no failure is
        // shown.
        co_return;
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        m_problem = failureText(failure);
    }
    showLoaded();
}

QWidget *ShowDeckScreen::loading()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("loadingPresentation"));
    auto *column = new QVBoxLayout(page);
    column->addStretch(1);
    auto *spinner = new ProgressSpinner(ProgressSpinner::Size::regular, page);
    spinner->setAccessibleName(QStringLiteral("Loading the presentation"));
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    auto *label = new QLabel(QStringLiteral("Loading the presentation"), page);
    Shade::set(label, Shade::secondary);
    column->addWidget(label, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

QWidget *ShowDeckScreen::failed()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("presentationProblem"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    auto *problem = new ErrorText(m_problem.value_or(QString()), page);
    problem->setObjectName(QStringLiteral("loadProblem"));
    column->addWidget(problem);
    auto *back = new QPushButton(QStringLiteral("All presentations"), page);
    back->setObjectName(QStringLiteral("allPresentations"));
    connect(back, &QPushButton::clicked, this, &ShowDeckScreen::closed);
    column->addWidget(back, 0, Qt::AlignLeft);
    column->addStretch(1);
    return page;
}

void ShowDeckScreen::showLoaded()
{
    QWidget *page = nullptr;
    // No presentation means that load has set m_problem. Otherwise only the access "view" opens
    // the viewer; any other value opens the workspace.
    if (!m_deck) {
        page = failed();
    } else if (m_deck->access == QLatin1StringView("view")) {
        m_viewer = new ShowViewer(*m_deck, m_images, this);
        connect(m_viewer, &ShowViewer::closed, this, &ShowDeckScreen::closed);
        page = m_viewer;
    } else {
        using namespace std::chrono_literals;
        m_workspace = new ShowWorkspace(new ShowEditor(m_api, *m_deck, 1200ms), m_images, this);
        connect(m_workspace, &ShowWorkspace::closed, this, &ShowDeckScreen::closed);
        page = m_workspace;
    }
    m_pages->addWidget(page);
    // Adding a page does not bring it to the front while the spinner page is current, so the
    // switch is made explicitly.
    m_pages->setCurrentWidget(page);
}

void ShowDeckScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The loading label gets its shade once, when its page is built, so a new palette has to be
    // carried over to it here.
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
}
