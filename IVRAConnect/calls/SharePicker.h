// SharePicker: the call window's sheet that chooses a display or a window to share, or explains
// why sharing is not possible in this session.
#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>
#include <functional>

#include "calls/ProviderMedia.h"

class CallStore;
class QGridLayout;
class QLabel;
class QScrollArea;

// One entry of the grid: the thumbnail (or a placeholder), the name and, for a display, the note
// that others can ask to control it.
class ShareChoiceButton : public QAbstractButton {
    Q_OBJECT

public:
    ShareChoiceButton(const ProviderMedia::ShareChoice &choice, QWidget *parent = nullptr);

    const ProviderMedia::ShareChoice &choice() const { return m_choice; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    ProviderMedia::ShareChoice m_choice;
    QLabel *m_name;
};

class SharePicker : public QDialog {
    Q_OBJECT

public:
    // What the sheet asks of its surroundings; empty members get the real thing.
    struct Sources {
        // Whether screen capture is possible in this session.
        std::function<bool()> captureAllowed;
        // What can be shared now.
        std::function<QList<ProviderMedia::ShareChoice>(CallStore *calls)> choices;
    };

    explicit SharePicker(CallStore *calls, QWidget *parent = nullptr);
    SharePicker(CallStore *calls, Sources sources, QWidget *parent = nullptr);

    bool allowed() const { return m_allowed; }
    // Checks again whether capture is possible ("Ask again").
    void askAgain();
    // Closes the sheet, then starts sharing the source.
    void choose(const ShareSource &source);

    // The grid's columns: as many of at least `minimum` wide, `spacing` apart, as `width` holds.
    static int columns(int width, int minimum = 180, int spacing = 12);

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildGrid(const QList<ProviderMedia::ShareChoice> &choices);
    QWidget *buildPermission();
    void refresh();

    QPointer<CallStore> m_calls;
    Sources m_sources;
    bool m_allowed = false;
    QScrollArea *m_grid = nullptr;
    QWidget *m_permission = nullptr;
};
