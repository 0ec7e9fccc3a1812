// AppTile: one app on the apps page: its symbol on a tinted square and its name, on a rounded
// plate that brightens under the pointer; an app without a screen is disabled and "Coming soon".
#pragma once

#include <QAbstractButton>
#include <QRect>

#include "settings/IVRAApps.h"

class AppTile : public QAbstractButton {
    Q_OBJECT

public:
    AppTile(IVRAApp app, bool ready, QWidget *parent = nullptr);

    const IVRAApp &app() const { return m_app; }
    bool isReady() const { return m_ready; }
    bool isHovered() const { return m_hover; }

    // Where the parts are drawn in a tile of this size.
    struct Parts {
        QRect plate;
        QRect badge;   // the tinted square behind the symbol
        QRect symbol;
        QRect label;
        QRect note;    // "Coming soon"; empty while ready
    };
    Parts parts(const QSize &size) const;
    // The plate's fill: the text colour at this opacity.
    qreal plateOpacity() const { return m_hover && m_ready ? 0.06 : 0.025; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setHover(bool hover);

    const IVRAApp m_app;
    const bool m_ready;
    bool m_hover = false;
};
