#include "show/ShowPresenter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "show/PresenterViews.h"
#include "show/ShowImages.h"

namespace {

// The one presenter running in the whole program; it lives until it stops.
ShowPresenter *active = nullptr;

// A focused text view keeps its keys: space and the arrows move its caret, not the slides.
bool isTextView(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget);
}

} // namespace

ShowPresenter::ShowPresenter(const QString &title, const QList<ShowSlide> &slides, const ShowTheme &theme,
                             const QString &deck, ShowImages &images, qsizetype at,
                             std::function<void(qsizetype)> onClose)
    : m_title(title), m_slides(slides), m_theme(theme), m_deck(deck), m_images(&images),
      m_index(std::min(slides.size() - 1, std::max<qsizetype>(0, at))), m_onClose(std::move(onClose))
{
    // The windows draw through the loader of the screen that started presenting; should that
    // screen go away first, presenting ends with it.
    connect(&images, &QObject::destroyed, this, &ShowPresenter::stop);
}

ShowPresenter::~ShowPresenter()
{
    if (active == this)
        active = nullptr;
}

void ShowPresenter::start(const QString &title, const QList<ShowSlide> &slides, const ShowTheme &theme,
                          const QString &deck, ShowImages &images, qsizetype at, std::function<void(qsizetype)> onClose)
{
    if (slides.isEmpty())
        return;
    if (active)
        active->stop();
    active = new ShowPresenter(title, slides, theme, deck, images, at, std::move(onClose));
    active->open();
}

ShowPresenter *ShowPresenter::current()
{
    return active;
}

std::optional<ShowPresenter::Placement> ShowPresenter::placement(const QList<QRect> &frames, const QList<QRect> &available,
                                                                 qsizetype main)
{
    if (frames.isEmpty() || available.size() != frames.size())
        return std::nullopt;
    if (main < 0 || main >= frames.size())
        main = 0;
    Placement placement;
    // The slide goes to the first screen that is not the main one, if any.
    placement.stage = main == 0 && frames.size() > 1 ? 1 : 0;
    const QRect area = available.at(main);
    const QSize size = notesSize;
    if (placement.stage != main)
        placement.notes = QRect(area.x() + area.width() / 2 - size.width() / 2, area.y() + area.height() / 2 - size.height() / 2,
                                size.width(), size.height());
    else
        placement.notes = QRect(area.x() + area.width() - 20 - size.width(), area.y() + area.height() - 20 - size.height(),
                                size.width(), size.height());
    return placement;
}

void ShowPresenter::open()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QList<QRect> frames;
    QList<QRect> available;
    for (const QScreen *screen : screens) {
        frames.append(screen->geometry());
        available.append(screen->availableGeometry());
    }
    // The main screen is that of the window the user works in.
    const QWidget *working = QApplication::activeWindow();
    const qsizetype main = std::max<qsizetype>(
        0, screens.indexOf(working && working->screen() ? working->screen() : QGuiApplication::primaryScreen()));
    const std::optional<Placement> place = placement(frames, available, main);
    if (!place)
        return;
    QScreen *mainScreen = screens.at(main);
    QScreen *stageScreen = screens.at(place->stage);

    m_images->want(m_deck, m_slides);

    auto *stage = new PresenterWindow(this);
    stage->setObjectName(QStringLiteral("presenterStageWindow"));
    stage->setWindowTitle(QStringLiteral("Presenting ") + m_title);
    QPalette black = stage->palette();
    black.setColor(QPalette::Window, Qt::black);
    stage->setPalette(black);
    stage->setAutoFillBackground(true);
    auto *stageLayout = new QVBoxLayout(stage);
    stageLayout->setContentsMargins(0, 0, 0, 0);
    stageLayout->addWidget(new PresenterStage(*this, stage));
    stage->setScreen(stageScreen);
    stage->setGeometry(stageScreen->geometry());
    m_stage = stage;

    auto *notes = new PresenterWindow(this);
    notes->setObjectName(QStringLiteral("presenterNotesWindow"));
    notes->setWindowTitle(QStringLiteral("Speaker notes"));
    // A window of its own that stays above the full-screen slide and does not take the keys.
    notes->setWindowFlag(Qt::WindowStaysOnTopHint);
    notes->setAttribute(Qt::WA_ShowWithoutActivating);
    auto *notesLayout = new QVBoxLayout(notes);
    notesLayout->setContentsMargins(0, 0, 0, 0);
    notesLayout->addWidget(new PresenterNotes(*this, notes));
    notes->setScreen(mainScreen);
    notes->setGeometry(place->notes);
    m_notes = notes;

    qApp->installEventFilter(this);
    stage->showFullScreen();
    stage->raise();
    stage->activateWindow();
    notes->show();
    notes->raise();
}

void ShowPresenter::stop()
{
    if (m_closing)
        return;
    m_closing = true;
    qApp->removeEventFilter(this);
    for (const QPointer<QWidget> &window : {m_notes, m_stage}) {
        if (!window)
            continue;
        static_cast<PresenterWindow *>(window.data())->release();
        window->close();
        window->deleteLater();
    }
    m_notes = nullptr;
    m_stage = nullptr;
    if (active == this)
        active = nullptr;
    // Told last, so that a caller may start presenting again from here.
    if (m_onClose)
        m_onClose(m_index);
    deleteLater();
}

void ShowPresenter::setIndex(qsizetype index)
{
    index = std::clamp<qsizetype>(index, 0, m_slides.size() - 1);
    if (index == m_index)
        return;
    m_index = index;
    Q_EMIT indexChanged(index);
}

void ShowPresenter::next()
{
    setIndex(m_index + 1);
}

void ShowPresenter::previous()
{
    setIndex(m_index - 1);
}

bool ShowPresenter::handle(const QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Space:
    case Qt::Key_PageDown:
    case Qt::Key_Right:
    case Qt::Key_Down:
        next();
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_Left:
    case Qt::Key_Up:
        previous();
        return true;
    case Qt::Key_Home:
        setIndex(0);
        return true;
    case Qt::Key_End:
        setIndex(m_slides.size() - 1);
        return true;
    case Qt::Key_Escape:
        // After the key has been handled, so that nothing of it reaches a closed window.
        QMetaObject::invokeMethod(this, &ShowPresenter::stop, Qt::QueuedConnection);
        return true;
    default:
        return false;
    }
}

bool ShowPresenter::eventFilter(QObject *watched, QEvent *event)
{
    // Key presses for either window reach the presenter before the widget with the focus.
    if (event->type() != QEvent::KeyPress || m_closing || !watched->isWidgetType())
        return false;
    const auto *widget = static_cast<QWidget *>(watched);
    const QWidget *window = widget->window();
    if (window != m_stage && window != m_notes)
        return false;
    if (isTextView(window->focusWidget()))
        return false;
    return handle(*static_cast<QKeyEvent *>(event));
}
