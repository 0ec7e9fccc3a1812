// IncomingCallPanel: the small floating window that shows a ringing call at the top right of the
// primary screen, over other windows and without taking the focus, with Decline and Answer.
// IncomingCallView is its content for one ringing call.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "calls/CallStore.h"

class ImageCache;
class QPushButton;

class IncomingCallView : public QWidget {
    Q_OBJECT

public:
    using Ringing = CallStore::Ringing;

    // `showCallWindow` brings the call window forward; the store is only looked at, never kept.
    IncomingCallView(Ringing ring, const std::shared_ptr<CallStore> &calls, ImageCache *images,
                     std::function<void()> showCallWindow, QWidget *parent = nullptr);

    const Ringing &ring() const { return m_ring; }
    // The first line: the caller, and for a group " in " and the conversation's title.
    QString heading() const;
    // Any kind but exactly "video" is a voice call.
    bool isVideo() const;

    // Brings the call window forward, then joins the call that rings now, if one still does.
    void answer(bool camera);
    // Declines the call that rings now, if one still does.
    void decline();

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPushButton *button(const QString &title, const QString &symbol, const QColor &tint, const QString &name);
    static QCoro::Task<> declineRinging(std::shared_ptr<CallStore> calls);

    Ringing m_ring;
    std::weak_ptr<CallStore> m_calls;
    std::function<void()> m_showCallWindow;
};

class IncomingCallPanel : public QObject {
    Q_OBJECT

public:
    static constexpr int width = 360;
    static constexpr int height = 168;
    // From the right and top edges of the screen's available area.
    static constexpr int margin = 20;

    explicit IncomingCallPanel(std::function<void()> showCallWindow, QObject *parent = nullptr);
    ~IncomingCallPanel() override;

    // Shows the panel for a ringing call: a new one at the default place, or, while one is shown,
    // the same window with the new content where it is.
    void show(const CallStore::Ringing &ring, const std::shared_ptr<CallStore> &calls,
              ImageCache *images);
    // Takes the panel off screen and drops it; nothing when none is shown.
    void hide();

    // The shown panel window, or null.
    QWidget *panel() const { return m_panel; }
    IncomingCallView *view() const { return m_view; }

    // Where a new panel goes: its top-left for the given available area, (0, 0) without a screen.
    static QPoint origin(const std::optional<QRect> &available);

private:
    std::function<void()> m_showCallWindow;
    QPointer<QWidget> m_panel;
    QPointer<IncomingCallView> m_view;
};
