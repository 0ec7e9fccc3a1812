// ShowStage: the editing canvas of the workspace in its 16:9 frame, bound to the editor: it shows
// the editor's current slide with the selection and turns the canvas's requests into editor
// operations, whose result comes back as the next slide it shows.
#pragma once

#include <QWidget>

class ShowEditor;
class ShowImages;
class StageView;

class ShowStage : public QWidget {
    Q_OBJECT

public:
    ShowStage(ShowEditor &editor, ShowImages &images, QWidget *parent = nullptr);

    StageView *view() const { return m_view; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Puts the editor's state on the canvas.
    void refresh();
    // The canvas's rectangle: the largest 16:9 one inside the outline.
    QRect slideRect() const;

    ShowEditor &m_editor;
    ShowImages &m_images;
    StageView *m_view;
};
