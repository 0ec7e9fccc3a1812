// ShowWorkspace: the screen in which an editor (or the owner) changes one presentation: the way
// back and presenting, the save banners, the title with its status line, and the slide rail, the
// editing canvas and the inspector side by side. It owns its editor, and saves before it goes:
// leaving by any route saves what is pending, and asks before dropping what cannot be saved.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

#include "show/ShowRecords.h"

class ErrorText;
class ProgressSpinner;
class QLabel;
class QLineEdit;
class QPushButton;
class ShowBadge;
class ShowEditor;
class ShowImages;
class ShowInspector;
class ShowRailColumn;
class ShowStage;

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
    // The same rule for the routes that must decide at once (another section, closing the window,
    // quitting): waits here for the save, then asks when it did not succeed.
    bool confirmLeave();

    // Asks whether to leave although the latest changes are not saved; true for "Leave".
    static bool leaveAnyway(QWidget *parent);
    // Replaces the question of leaveAnyway (tests answer it without a modal window); empty
    // restores the alert.
    static void setLeaveQuestion(std::function<bool(QWidget *parent)> question);

    // Lets the user pick an image file and uploads it through `editor`, into the image element
    // `target` when given.
    static QCoro::Task<> pickImage(ShowEditor &editor, std::optional<QString> target, QWidget *parent);

    // How presenting starts: ShowPresenter::start unless replaced (tests look at what it is given).
    using Presenter = std::function<void(const QString &title, const QList<ShowSlide> &slides, const ShowTheme &theme,
                                         const QString &deck, ShowImages &images, qsizetype at,
                                         std::function<void(qsizetype)> onClose)>;
    static void setPresenter(Presenter presenter);
    // "Present from this slide": the deck as it is now, unsaved changes included.
    void present();

    ShowStage *stage() const { return m_stage; }

Q_SIGNALS:
    // "All presentations" left the presentation.
    void closed();

protected:
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildTopBar();
    QWidget *buildTitle();
    QWidget *buildCanvasColumn();
    QWidget *buildAddRow();
    void showTitle();
    void showStatus();
    void showUploads();
    void titleEdited(const QString &text);
    void addElement(const QString &kind);
    QCoro::Task<> leave();
    // Starts the save that nobody waits for, once the workspace is off screen.
    void saveInPassing();

    ShowEditor *m_editor;
    ShowImages &m_images;
    bool m_leaving = false;
    bool m_deciding = false;

    QLineEdit *m_title = nullptr;
    ShowBadge *m_badge = nullptr;
    QLabel *m_owner = nullptr;
    QLabel *m_slideCount = nullptr;
    QLabel *m_statusText = nullptr;
    QWidget *m_addRow = nullptr;
    QList<QPushButton *> m_addButtons;
    ProgressSpinner *m_uploading = nullptr;
    QLabel *m_fullText = nullptr;
    ErrorText *m_uploadError = nullptr;
    ShowStage *m_stage = nullptr;
    ShowRailColumn *m_rail = nullptr;
    ShowInspector *m_inspector = nullptr;
};
