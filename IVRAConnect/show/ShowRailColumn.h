// ShowRailColumn: the workspace's left column: the slide rail, and under it the controls that
// change the order and number of slides, the layout for new slides and "Add slide". Every change
// is an editor operation, which keeps the limits.
#pragma once

#include <QCoroTask>
#include <QWidget>

class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class ShowEditor;
class ShowImages;
class ShowRail;

class ShowRailColumn : public QWidget {
    Q_OBJECT

public:
    ShowRailColumn(ShowEditor &editor, ShowImages &images, QWidget *parent = nullptr);

    ShowRail *rail() const { return m_rail; }

private:
    void refresh();
    // The delete item takes the form that the number of slides and the current one call for.
    void placeDelete();
    void addSlide();
    QCoro::Task<> deleteCurrent();

    ShowEditor &m_editor;
    ShowRail *m_rail;
    QGridLayout *m_actions;
    QPushButton *m_moveUp;
    QPushButton *m_moveDown;
    QPushButton *m_duplicate;
    QPushButton *m_delete = nullptr;
    // What the delete item was made for: whether it can delete, and the current slide it names.
    bool m_deleteUsable = false;
    qsizetype m_deleteAt = -1;
    QComboBox *m_layout;
    QPushButton *m_add;
    QLabel *m_limit;
};
