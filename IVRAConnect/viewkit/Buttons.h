// The two button looks of the screens before the main window: the prominent, accent-filled
// main action (which can show progress in place of its title) and the plain text link.
#pragma once

#include <QPushButton>

class ProgressSpinner;

class ProminentButton : public QPushButton {
    Q_OBJECT

public:
    explicit ProminentButton(const QString &title, QWidget *parent = nullptr);

    // Between the symbol, when the button has one, and the title.
    static constexpr int iconGap = 6;

    // While busy the title gives way to a small spinner; the button keeps its size.
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_busy = false;
    ProgressSpinner *m_spinner;
};

class LinkButton : public QPushButton {
    Q_OBJECT

public:
    explicit LinkButton(const QString &title, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_hovered = false;
};

// Return and Enter press a focused button, as Space does.
bool pressesButton(const QKeyEvent *event);
