// The windows of presenter mode: the full-screen slide and the speaker notes, each following
// the presenter's current slide.
#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class ShowPresenter;
class SlideCanvas;

// A top-level window of presenter mode; closing it ends presenting.
class PresenterWindow : public QWidget {
    Q_OBJECT

public:
    explicit PresenterWindow(ShowPresenter *presenter);
    // Let go of the presenter before the presenter itself closes the window.
    void release() { m_presenter = nullptr; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QPointer<ShowPresenter> m_presenter;
};

// The current slide, as large as fits inside an 8-pixel inset on black; a click moves on.
class PresenterStage : public QAbstractButton {
    Q_OBJECT

public:
    explicit PresenterStage(ShowPresenter &presenter, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    ShowPresenter &m_presenter;
    SlideCanvas *m_canvas;
};

// The speaker-notes window's content: the current and the next slide, the notes, the buttons
// that move and stop, and the key hint.
class PresenterNotes : public QWidget {
    Q_OBJECT

public:
    explicit PresenterNotes(ShowPresenter &presenter, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildSlides();
    QWidget *buildButtons();
    void refresh();
    void recolour();

    ShowPresenter &m_presenter;
    SlideCanvas *m_now = nullptr;
    SlideCanvas *m_next = nullptr;
    QWidget *m_end = nullptr;
    QLabel *m_notes = nullptr;
    QPushButton *m_previousButton = nullptr;
    QLabel *m_position = nullptr;
    QPushButton *m_nextButton = nullptr;
    QList<QLabel *> m_secondary;
};
