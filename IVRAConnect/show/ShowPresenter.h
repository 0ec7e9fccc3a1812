// ShowPresenter: presenter mode: the slides full screen (on the other screen when there are two)
// with a floating notes window; one presenter at a time.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>

#include "show/ShowRecords.h"

class QKeyEvent;
class QWidget;
class ShowImages;

class ShowPresenter : public QObject {
    Q_OBJECT

public:
    // Starts presenting `slides` from `at` (limited to the slides); nothing without slides. A
    // running presenter is stopped first. `onClose` receives the position at which it ended.
    static void start(const QString &title, const QList<ShowSlide> &slides, const ShowTheme &theme,
                      const QString &deck, ShowImages &images, qsizetype at,
                      std::function<void(qsizetype)> onClose);
    // The running presenter, if any.
    static ShowPresenter *current();
    // Closes both windows and reports the position; only the first call does anything.
    void stop();

    const QString &title() const { return m_title; }
    const QList<ShowSlide> &slides() const { return m_slides; }
    const ShowTheme &theme() const { return m_theme; }
    const QString &deck() const { return m_deck; }
    ShowImages &images() const { return *m_images; }
    qsizetype index() const { return m_index; }

    // Moves one slide on or back, staying within the slides.
    void next();
    void previous();
    // Moves, jumps or (after the event has been handled) stops by the key; true when it used it.
    // Modifiers are not looked at, and repeats count like presses.
    bool handle(const QKeyEvent &event);

    // The full-screen slide window and the speaker-notes window while open.
    QWidget *stageWindow() const { return m_stage; }
    QWidget *notesWindow() const { return m_notes; }

    // Where the windows go, from the screens' frames and available areas in order and the
    // position of the screen of the active window: the slide on the first other screen (else on
    // that screen), the notes window centred on the active window's screen when the slide went
    // elsewhere, else in the lower right corner of the slide's screen. None without screens.
    struct Placement {
        qsizetype stage = 0;
        QRect notes;
    };
    static std::optional<Placement> placement(const QList<QRect> &frames, const QList<QRect> &available, qsizetype main);
    static constexpr QSize notesSize {520, 460};

Q_SIGNALS:
    void indexChanged(qsizetype index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ShowPresenter(const QString &title, const QList<ShowSlide> &slides, const ShowTheme &theme,
                  const QString &deck, ShowImages &images, qsizetype at, std::function<void(qsizetype)> onClose);
    ~ShowPresenter() override;
    void open();
    void setIndex(qsizetype index);

    QString m_title;
    QList<ShowSlide> m_slides;
    ShowTheme m_theme;
    QString m_deck;
    QPointer<ShowImages> m_images;
    qsizetype m_index = 0;
    std::function<void(qsizetype)> m_onClose;
    QPointer<QWidget> m_stage;
    QPointer<QWidget> m_notes;
    bool m_closing = false;
};
