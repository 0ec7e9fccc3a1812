// AppModel: call coordination. The incoming-call panel and the call notification follow the
// ringing call; the call window follows the call view; a scheduled call is joined or started.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "service/APIClient.h"
#include "session/AppSettings.h"
#include "shell/AppModel.h"

void AppModel::ringingChanged(const std::optional<CallStoreInterface::Ringing> &ringing)
{
    if (m_calls && ringing) {
        if (showIncomingCall)
            showIncomingCall(*ringing);
        if (QGuiApplication::applicationState() != Qt::ApplicationActive && m_settings->callNotifications())
            postCallNotification(*ringing);
        return;
    }
    if (hideIncomingCall)
        hideIncomingCall();
    withdrawCallNotification();
}

void AppModel::callViewChanged(const std::optional<QString> &callId)
{
    if (callId) {
        QTimer::singleShot(0, this, [this] { showCallWindow(); });
        return;
    }
    // Read when it runs: a call view that came back meanwhile keeps the window.
    QTimer::singleShot(callWindowCloseDelay, this, [this] {
        if (m_calls && m_calls->hasView())
            return;
        if (closeCallWindow)
            closeCallWindow();
    });
}

void AppModel::showCallWindow()
{
    if (openCallWindow)
        openCallWindow();
}

void AppModel::joinScheduledCall(const QString &conversationId, const QString &title)
{
    if (!m_calls)
        return;
    if (m_calls->hasView()) {
        showCallWindow();
        return;
    }
    joinScheduled(this, m_calls, conversationId, title);
}

QCoro::Task<> AppModel::joinScheduled(QPointer<AppModel> model, std::shared_ptr<CallStoreInterface> calls,
                                      QString conversationId, QString title)
{
    APIClient *api = model->m_session->api();
    std::optional<QString> failure;
    try {
        const QString path =
            QStringLiteral("/messaging/conversations/") + APIClient::segment(conversationId) + QStringLiteral("/call");
        const std::optional<Call> running = co_await api->get<std::optional<Call>>(path);
        if (!model)
            co_return;
        if (running) {
            calls->update(*running);
            calls->join(*running, title, true);
            model->showCallWindow();
            co_return;
        }
        co_await calls->start(conversationId, title, QStringLiteral("video"));
        if (model)
            model->showCallWindow();
        co_return;
    } catch (const APIError &error) {
        failure = error.message;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (model && failure)
        model->alert(QStringLiteral("Couldn't join the call"), *failure);
}

void AppModel::alert(const QString &text, const QString &informative)
{
    if (showAlert) {
        showAlert(text, informative);
        return;
    }
    auto *box = new QMessageBox(QMessageBox::Warning, text, text, QMessageBox::Ok);
    box->setInformativeText(informative);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
