// WriterReadText: a block's styled text in the read-only view: selectable and copyable, never
// editable, with links that open outside the program; as tall as its lines at its width.
#pragma once

#include <QList>
#include <QMargins>
#include <QString>
#include <QTextCursor>
#include <QWidget>
#include <optional>

#include "writer/WriterRecords.h"

class QTextDocument;

class WriterReadText : public QWidget {
    Q_OBJECT

public:
    // How the text sits: a text block's lines with their spacing, or a code box (inner margins,
    // filled rounded rectangle behind).
    enum class Look { text, codeBox };
    static constexpr QMargins codeMargins {12, 10, 12, 10};
    static constexpr int codeRadius = 6;

    // The runs styled for a block of `type` and `level`, `lineSpacing` pixels between lines.
    WriterReadText(const QList<WriterRun> &runs, const QString &type, std::optional<int> level, int lineSpacing,
                   Look look = Look::text, QWidget *parent = nullptr);
    ~WriterReadText() override;

    // Announced to accessibility as a heading rather than as text.
    void setHeading(bool heading) { m_heading = heading; }
    bool isHeading() const { return m_heading; }
    Look look() const { return m_look; }
    int lineSpacing() const { return m_lineSpacing; }

    QString text() const;
    QString selectedText() const;
    void selectAll();
    void copy() const;
    // The link under a point of the widget; empty where there is none (or none that may open).
    QString anchorAt(QPoint point) const;
    const QTextDocument *document() const { return m_document; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build();
    QMargins margins() const;
    // Lays the document out at the text width that a widget `width` wide leaves.
    void layOut(int width) const;
    QPoint textOrigin() const;
    int positionAt(QPoint point) const;
    void setSelectionEnd(int position);
    void offerSelection() const;

    QList<WriterRun> m_runs;
    QString m_type;
    std::optional<int> m_level;
    int m_lineSpacing;
    Look m_look;
    bool m_heading = false;
    QTextDocument *m_document;
    QTextCursor m_selection;
    QString m_pressedLink;
    bool m_selecting = false;
    int m_oneLine = 0;  // the height of one empty line of the type's font
    mutable int m_measuredWidth = -1;
    mutable int m_measuredHeight = 0;
};
