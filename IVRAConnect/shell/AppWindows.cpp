// AppWindows: the main, call and settings windows and their simple contents.
#include "shell/AppWindows.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QLabel>

#include "shell/AppModel.h"
#include "viewkit/LeaveGuard.h"
#include "viewkit/Theme.h"

namespace {

QLabel *secondaryLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::secondaryText(palette));
    label->setPalette(palette);
    return label;
}

} // namespace

MainWindow::MainWindow(const ContentFactory &content, QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("IVRA Connect"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(defaultSize);
    if (content)
        setCentralWidget(content(this));
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!LeaveGuard::confirm(this)) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

QWidget *findMainWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        const QString name = widget->objectName();
        if (!name.isEmpty() && name.startsWith(QLatin1String("main")) && widget->isVisible())
            return widget;
    }
    return nullptr;
}

bool raiseMainWindow()
{
    QWidget *window = findMainWindow();
    if (!window)
        return false;
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
    return true;
}

void setStaysOnTop(QWidget *window, bool onTop)
{
    if (!window || window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    const bool shown = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    // Changing the flags hides a shown window.
    if (shown)
        window->show();
}

CallWindowHost::CallWindowHost(AppModel *model, ContentFactory screen, QWidget *parent)
    : QWidget(parent), m_model(model), m_screen(std::move(screen))
{
    setMinimumSize(400, 300);
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    rebuild();
    connect(model, &AppModel::chatChanged, this, &CallWindowHost::rebuild);
    connect(model, &AppModel::callsChanged, this, &CallWindowHost::rebuild);
}

void CallWindowHost::rebuild()
{
    delete m_content;
    if (m_screen && m_model->chat() && m_model->calls()) {
        m_content = m_screen(this);
    } else {
        m_content = secondaryLabel(QStringLiteral("No call"), this);
        m_content->setObjectName(QStringLiteral("noCall"));
    }
    layout()->addWidget(m_content);
}

CallWindow::CallWindow(AppModel *model, ContentFactory screen, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("call"));
    setWindowTitle(QStringLiteral("Call"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(defaultSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CallWindowHost(model, std::move(screen), this));
}

SettingsWindow::SettingsWindow(const ContentFactory &content, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(QStringLiteral("Settings"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window is as large as its content, which sizes itself to the selected tab.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    if (content)
        layout->addWidget(content(this));
}
