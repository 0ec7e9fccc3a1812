// GroupBox: a titled box of the app screens: the title in the headline font above a
// faintly filled rounded panel that holds the content.
#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

class GroupBox : public QWidget {
    Q_OBJECT

public:
    // `spacing` between the content's items, `padding` inside the panel.
    GroupBox(const QString &title, int spacing, int padding, QWidget *parent = nullptr);

    QLabel *title() const { return m_title; }
    // The column the content goes into.
    QVBoxLayout *content() const { return m_content; }

private:
    QLabel *m_title;
    QVBoxLayout *m_content;
};
