// LinkField: a link on a faint rounded plate, read-only: one line, shortened in the middle while it
// does not fit and is not being read; focused, it holds the whole link so that selecting and
// copying take all of it.
#pragma once

#include <QLineEdit>

class LinkField final : public QLineEdit {
    Q_OBJECT

public:
    static constexpr qreal radius = 6;

    // `name` is read out for the field.
    LinkField(const QString &name, QWidget *parent = nullptr);

    QString link() const { return m_link; }
    void setLink(const QString &link);

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void clearBase();
    void display(bool whole);

    QString m_link;
};
