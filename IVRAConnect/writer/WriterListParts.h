// WriterListParts: the pieces of the document list: a titled box on a faintly filled panel, and
// a document's title as a link of at most two lines.
#pragma once

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>

class QVBoxLayout;

// The title in the headline style above a faintly filled rounded panel that holds the content.
class WriterGroupBox : public QWidget {
    Q_OBJECT

public:
    // `spacing` between the content's items; the panel pads them 6 points beyond its own inset.
    WriterGroupBox(const QString &title, int spacing, QWidget *parent = nullptr);

    // The column the content goes into.
    QVBoxLayout *content() const { return m_content; }

private:
    QVBoxLayout *m_content;
};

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
