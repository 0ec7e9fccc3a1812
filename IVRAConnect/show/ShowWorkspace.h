// ShowWorkspace: the screen in which an editor (or the owner) changes one presentation: the way
// back and presenting, the save banners, the title with its status line, and the slide rail, the
// editing canvas and the inspector side by side. It owns its editor.
#pragma once

#include <QCoroTask>
#include <QWidget>
#include <optional>

class ShowEditor;
class ShowImages;

class ShowWorkspace : public QWidget {
    Q_OBJECT

public:
    // Takes ownership of `editor`.
    ShowWorkspace(ShowEditor *editor, ShowImages &images, QWidget *parent = nullptr);
    ~ShowWorkspace() override;

    ShowEditor &editor() const { return *m_editor; }

    // Saves what is pending; when that fails, asks whether to leave anyway. True when the user may
    // go (the save timer is then stopped).
    QCoro::Task<bool> tryLeave();

    // Lets the user pick an image file and uploads it through `editor`, into the image element
    // `target` when given.
    static QCoro::Task<> pickImage(ShowEditor &editor, std::optional<QString> target, QWidget *parent);

Q_SIGNALS:
    // "All presentations" left the presentation.
    void closed();

private:
    ShowEditor *m_editor;
    ShowImages &m_images;
};
