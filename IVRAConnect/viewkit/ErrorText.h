// ErrorText: one failure text beside a warning symbol, in red; it wraps, growing in height.
#pragma once

#include <QWidget>

class QLabel;

class ErrorText : public QWidget {
    Q_OBJECT

public:
    explicit ErrorText(const QString &text = {}, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void colour();
    void paintSymbol();

    QLabel *m_symbol;
    QLabel *m_text;
    bool m_symbolDrawn = false;  // in the present colours
};
