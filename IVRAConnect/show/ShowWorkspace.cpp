#include "show/ShowWorkspace.h"

#include "show/ShowEditor.h"

ShowWorkspace::ShowWorkspace(ShowEditor *editor, ShowImages &images, QWidget *parent)
    : QWidget(parent), m_editor(editor), m_images(images)
{
    m_editor->setParent(this);
}

ShowWorkspace::~ShowWorkspace() = default;

QCoro::Task<bool> ShowWorkspace::tryLeave() { co_return true; }

QCoro::Task<> ShowWorkspace::pickImage(ShowEditor &, std::optional<QString>, QWidget *) { co_return; }
