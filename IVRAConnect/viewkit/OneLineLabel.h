// OneLineLabel: a plain-text label that shortens its one line with "…" to the width it gets, and
// asks for no width of its own.
#pragma once

#include <QLabel>

class OneLineLabel : public QLabel {
    Q_OBJECT

public:
    explicit OneLineLabel(const QString &text = {}, QWidget *parent = nullptr);

    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

    // Where the "…" goes; at the end unless set.
    void setElideMode(Qt::TextElideMode mode);
    Qt::TextElideMode elideMode() const { return m_elideMode; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::TextElideMode m_elideMode = Qt::ElideRight;
};
