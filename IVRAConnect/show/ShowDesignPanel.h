// ShowDesignPanel: the inspector's "Design" tab: the presentation's theme and its brand colour,
// with the contrast of the colour in question against the theme's background. A picked colour
// that does not read stays on show as the draft, while the deck keeps what it had.
#pragma once

#include <QWidget>
#include <optional>

class ColorWell;
class LinkButton;
class QLabel;
class ShowEditor;
class ShowPicker;

class ShowDesignPanel : public QWidget {
    Q_OBJECT

public:
    // A brand colour is used from this contrast with the background on.
    static constexpr double readableRatio = 3.0;

    // Made with no draft and no notice.
    explicit ShowDesignPanel(ShowEditor &editor, QWidget *parent = nullptr);

    const std::optional<QString> &draft() const { return m_draft; }
    const std::optional<QString> &note() const { return m_note; }

    // The colour in question: the draft, else the brand colour, else the theme's accent.
    QString candidate() const;
    // Its contrast with the theme's background; 1 when that cannot be measured.
    double ratio() const;

    // The line under the colour: what the colour does, or why it is not used.
    static QString contrastLine(double ratio);

    // What the controls do: a theme chosen, a colour picked in the well, the accent taken back.
    void chooseTheme(const QString &id);
    void pick(const QColor &color);
    void useAccent();

private:
    void refresh();

    ShowEditor &m_editor;
    std::optional<QString> m_draft;
    std::optional<QString> m_note;

    ShowPicker *m_theme;
    QLabel *m_noteText;
    ColorWell *m_well;
    QLabel *m_candidate;
    LinkButton *m_useAccent;
    QLabel *m_contrast;
};
