// ShowInspector: the workspace's right column: one panel at a time, chosen by the editor's tab,
// the selection and whether the user owns the presentation.
#pragma once

#include <QWidget>

class ShowEditor;

class ShowInspector : public QWidget {
    Q_OBJECT

public:
    explicit ShowInspector(ShowEditor &editor, QWidget *parent = nullptr);

private:
    ShowEditor &m_editor;
};
