// Banner: a notice row of the call window with its action buttons, on the accent colour at 10 %.
// ControlStrip: the row that says remote control is under way, on orange at 14 %, with "Stop".
#pragma once

#include <QColor>
#include <QList>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

class Banner : public QWidget {
    Q_OBJECT

public:
    // The banner takes the action buttons as its children, drawn at small size.
    Banner(const QString &text, const QList<QPushButton *> &actions, QWidget *parent = nullptr);

    QString text() const;
    // A small button filled with `tint` (the accent colour when invalid), white title.
    static QPushButton *prominent(const QString &title, QColor tint = {}, QWidget *parent = nullptr);
    // The default button at small size.
    static QPushButton *plain(const QString &title, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_text;
};

class ControlStrip : public QWidget {
    Q_OBJECT

public:
    ControlStrip(const QString &text, std::function<void()> stop, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;
    QPushButton *stopButton() const { return m_stop; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_text;
    QPushButton *m_stop;
};
