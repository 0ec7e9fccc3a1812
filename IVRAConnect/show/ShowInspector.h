// ShowInspector: the workspace's right column: one panel at a time, chosen by the editor's tab,
// the selection and whether the user owns the presentation.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class ModeFrame;
class ModeSegment;
class QButtonGroup;
class QLabel;
class QScrollArea;
class ShowEditor;

class ShowInspector : public QWidget {
    Q_OBJECT

public:
    enum class Panel { slide, element, design, share };

    explicit ShowInspector(ShowEditor &editor, QWidget *parent = nullptr);

    // The panel for a tab key: "design" the design panel, "share" the share panel for the owner,
    // and anything else the element panel while an element is selected, else the slide panel.
    static Panel choose(const QString &tab, bool selected, bool owner);

    Panel panel() const { return m_shown.panel; }
    // The panel shown (the element panel without its description row).
    QWidget *content() const { return m_panel; }
    // The titles of the segments offered, in order.
    QStringList segments() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // What the scrolling area was built for; a change builds it anew.
    struct Shown {
        Panel panel = Panel::slide;
        QString elementId;
        bool operator==(const Shown &) const = default;
    };

    QWidget *buildTabs();
    Shown wanted() const;
    void follow();
    void build();
    QWidget *buildElementRow(QWidget *parent);
    void refreshTabs();
    void refreshDescription();

    ShowEditor &m_editor;
    ModeFrame *m_tabs;
    ModeSegment *m_edit;
    ModeSegment *m_design;
    ModeSegment *m_share;
    QButtonGroup *m_group;
    QScrollArea *m_scroll;
    Shown m_shown;
    bool m_built = false;
    QPointer<QWidget> m_panel;
    QPointer<QLabel> m_description;
};
