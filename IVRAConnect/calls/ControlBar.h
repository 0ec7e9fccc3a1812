// ControlBar: the floating bar at the top of a display under remote control, saying who controls
// it, with the button that stops control.
#pragma once

#include <QPushButton>
#include <QWidget>

class QLabel;

class ControlBar : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize barSize {460, 44};

    // Made as its own always-on-top window that never takes focus.
    explicit ControlBar(const QString &name, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    QPushButton *stopButton() const { return m_stop; }

Q_SIGNALS:
    void stopClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateLook();

    QString m_text;
    QLabel *m_icon;
    QLabel *m_label;
    QPushButton *m_stop;
};
