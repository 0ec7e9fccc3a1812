// WriterPanelParts: what the document's side panels share: who may use them, a value they read
// and write but their host owns, the rounded boxes their rows sit on, and their text labels.
#pragma once

#include <QDateTime>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QWidget>
#include <functional>
#include <optional>

#include "viewkit/Theme.h"

// A value owned by the panel's host. A panel reads it when it draws and writes it after a
// request succeeded; the writes of a reply that arrives after the panel has gone still happen, so
// both functions must hold their owner weakly.
template <typename T>
struct WriterBinding {
    std::function<T()> get;
    std::function<void(T)> set;
};

// A rounded rectangle (corners of `radius` px) filled with a palette colour at a low opacity,
// optionally outlined inside its edge by a 1 px line of the text colour, or by a dashed line of
// the secondary colour.
class WriterPanelBox : public QWidget {
public:
    struct Look {
        QPalette::ColorRole fill = QPalette::WindowText;
        qreal fillOpacity = 0.03;
        std::optional<Theme::SystemColor> tint = std::nullopt;  // fills with this colour instead of `fill`
        std::optional<qreal> borderOpacity = std::nullopt;      // of the text colour
        qreal radius = 6;
        bool capsule = false;  // fully rounded ends, whatever `radius` says
        bool dashed = false;   // a dashed outline (4 on, 4 off) in the secondary colour
    };

    explicit WriterPanelBox(const Look &look, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const Look m_look;
};

// A document's divider: a one-pixel rule of the secondary colour at half strength, across the
// width, with `margin` px above and below it.
class WriterRule : public QWidget {
public:
    explicit WriterRule(int margin, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const int m_margin;
};

class QVBoxLayout;

namespace WriterPanelText {

// A vertical layout on `owner` with the same margin on every side.
QVBoxLayout *columnOn(QWidget *owner, int spacing, int margin = 0);
// Takes the direct children of `container` named `name` out of `layout` and deletes them later,
// not now: the press that led here may come from one of them. They lose their name at once.
void dropRows(QWidget *container, QVBoxLayout *layout, const QString &name);

// A plain-text label in a text style; `wraps` lets it grow downwards over as many lines as it needs.
QLabel *label(const QString &text, QWidget *parent, Theme::TextStyle style = Theme::TextStyle::body,
              QFont::Weight weight = QFont::Normal, bool wraps = false);
// A plain-text label in the secondary colour.
QLabel *secondary(const QString &text, QWidget *parent, Theme::TextStyle style = Theme::TextStyle::body,
                  QFont::Weight weight = QFont::Normal, bool wraps = false);
// A wrapping callout-style note in the secondary colour.
QLabel *note(const QString &text, QWidget *parent);
// A link-styled text that wraps; it emits linkActivated(`key`) when pressed or activated by key.
QLabel *link(const QString &text, const QString &key, QWidget *parent);
// A caption on a capsule (a badge beside a heading), 5 px of room left and right.
QWidget *tag(const QString &text, const WriterPanelBox::Look &look, QWidget *parent);
// The abbreviated date and short time of the user's locale.
QString dateTime(const QDateTime &at);

} // namespace WriterPanelText

// Who may do what with a document, by the user's access text: the workspace decides from these
// which panels and controls it offers.
namespace WriterPanelAccess {

// Rank 2 or more: "comment", "edit", "owner".
bool canComment(QStringView access);
// Rank 3 or more ("edit", "owner"): edit the text and restore a version.
bool canEdit(QStringView access);
// The text "owner" itself, not a rank: the "Sharing" tab.
bool canShare(QStringView access);

} // namespace WriterPanelAccess
