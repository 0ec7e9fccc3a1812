// ShowSlidePanel: the inspector's first tab while no element is selected: the current slide's
// layout, its background among the theme's colour roles, and its speaker notes. Every change goes
// into the editor's deck at once and is counted there.
#pragma once

#include <QWidget>

class QLabel;
class ShowEditor;
class ShowPicker;
class ShowTextArea;
struct ShowSlide;

class ShowSlidePanel : public QWidget {
    Q_OBJECT

public:
    explicit ShowSlidePanel(ShowEditor &editor, QWidget *parent = nullptr);

    // "Layout: <label>. Select an element on the slide to change it."
    static QString layoutLine(const ShowSlide &slide);

private:
    void refresh();
    void setBackground(const QString &role);
    void setNotes(const QString &notes);

    ShowEditor &m_editor;
    QLabel *m_layout;
    ShowPicker *m_background;
    ShowTextArea *m_notes;
};
