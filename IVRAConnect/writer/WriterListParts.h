// WriterListParts: a document's title in the document list, as a link of at most two lines.
#pragma once

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>

// A document's title as a link: semibold, in the link colour, at most two lines, the second cut
// with "…". Return, Enter and Space press it.
class WriterTitleLink : public QAbstractButton {
    Q_OBJECT

public:
    explicit WriterTitleLink(const QString &title, QWidget *parent = nullptr);

    // The lines shown at `width`.
    QStringList lines(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
