// ShowSharePanel: the owner's "Sharing" tab: the organization link (switched with the sharing
// list and saved with it), the colleagues chosen in the shared access picker, and the public link.
// The editor sends the requests and keeps the presentation each one returns.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>
#include <utility>

#include "viewkit/NoteShare.h"

class AccessSharePicker;
class Hint;
class LinkField;
class PublicLinkControl;
class QLabel;
class QLayout;
class QPushButton;
class ShowEditor;
class ToggleSwitch;
struct ShowPresentation;

class ShowSharePanel : public QWidget {
    Q_OBJECT

public:
    // Made with the switch following the presentation and nothing copied.
    explicit ShowSharePanel(ShowEditor &editor, QWidget *parent = nullptr);

    // The switch's position: the user's since the last sharing save, else whether there is a link.
    bool linkOn() const;
    const std::optional<bool> &link() const { return m_link; }
    const std::optional<QString> &copied() const { return m_copied; }
    // The organization link as text; empty without a token.
    QString linkText() const;

    AccessSharePicker *picker() const { return m_picker; }
    PublicLinkControl *publicLink() const { return m_public; }

    // The presentation's sharing as the picker's entries, in its order.
    static QList<NoteShare> entries(const ShowPresentation &meta);

    // What the controls do: the switch turned, the link copied.
    void toggleLink();
    void copyLink();

protected:
    void changeEvent(QEvent *event) override;

private:
    QLayout *buildSwitchRow();
    QWidget *buildLinkRow();
    QCoro::Task<> saveSharing(QList<std::pair<QString, QString>> shares);
    void refresh();

    ShowEditor &m_editor;
    std::optional<bool> m_link;
    std::optional<QString> m_copied;

    ToggleSwitch *m_switch;
    Hint *m_offHint;
    QWidget *m_linkRow;
    LinkField *m_linkField;
    QPushButton *m_copy;
    QLabel *m_copiedText;
    AccessSharePicker *m_picker;
    PublicLinkControl *m_public;
};
