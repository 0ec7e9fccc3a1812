// Controls the presentation screens share: the access badge, the labelled whole-number field, the
// labelled pop-up of keys with the theme-role picker built on it, the hint line, the section
// heading and the framed multi-line text area of the inspector's panels.
#pragma once

#include <QColor>
#include <QLabel>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// A small capsule with the access label; the owner's in the accent colour.
class ShowBadge : public QLabel {
    Q_OBJECT

public:
    ShowBadge(const QString &text, bool accent, QWidget *parent = nullptr);

    bool accent() const { return m_accent; }
    void setAccent(bool accent);

    // The capsule's fill and its text over `palette`'s window colour. The text starts from the
    // accent (or the secondary text) and moves toward the plain text until it reads at 4.5:1.
    struct Colors {
        QColor fill;
        QColor text;
    };
    static Colors colors(const QPalette &palette, bool accent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_accent;
};

// A label, then a 70-point field for a whole number in a closed range. A committed number
// (Return, or the focus leaving after typing) is clamped into the range and handed to `set`;
// text that is no whole number is dropped and the value shown again.
class ShowNumberField : public QWidget {
    Q_OBJECT

public:
    struct Range {
        qint64 low;
        qint64 high;
    };
    using Set = std::function<void(qint64)>;

    static constexpr int fieldWidth = 70;

    ShowNumberField(const QString &label, qint64 value, Range range, Set set, QWidget *parent = nullptr);

    qint64 value() const { return m_value; }
    // The owner's value changed: the field shows it, unfinished typing dropped. The same value
    // leaves the typing alone.
    void setValue(qint64 value);
    Range range() const { return m_range; }
    QLabel *label() const { return m_label; }
    QLineEdit *field() const { return m_field; }

    // The value as shown: the user's locale, without grouping separators.
    static QString format(qint64 value);
    // A typed whole number, read the same way; none for anything else.
    static std::optional<qint64> parse(const QString &text);
    static qint64 clamp(qint64 value, Range range);

    // Commits what the field holds, as Return does.
    void commit();

private:
    void show(qint64 value);

    qint64 m_value;
    Range m_range;
    Set m_set;
    QLabel *m_label;
    QLineEdit *m_field;
};

// A label, then a pop-up menu of keys each shown with its label; choosing one hands its key to
// `set`. A value that is not among the keys shows no entry.
class ShowPicker : public QWidget {
    Q_OBJECT

public:
    // (key, label) in the order offered.
    using Entries = QList<std::pair<QString, QString>>;
    using Set = std::function<void(const QString &)>;

    ShowPicker(const QString &label, const Entries &entries, const QString &value, Set set, QWidget *parent = nullptr);

    QString value() const { return m_value; }
    // The owner's value changed; shows it without reporting a choice.
    void setValue(const QString &value);
    QStringList keys() const;
    QLabel *label() const { return m_label; }
    QComboBox *menu() const { return m_menu; }

    // The entries of `keys`, each labelled through `labelOf`.
    static Entries entries(const QStringList &keys, const std::function<QString(const QString &)> &labelOf);

private:
    QString m_value;
    Set m_set;
    QLabel *m_label;
    QComboBox *m_menu;
};

// The theme's colour roles (ShowRules::roles), then "none" when `none` is offered.
class RolePicker : public ShowPicker {
    Q_OBJECT

public:
    RolePicker(const QString &label, const QString &value, bool none, Set set, QWidget *parent = nullptr);

    static QStringList roleKeys(bool none);
};

// A line of small explanatory text in the secondary colour; it wraps, never cut.
class Hint : public QLabel {
    Q_OBJECT

public:
    explicit Hint(const QString &text, QWidget *parent = nullptr);
};

// A multi-line text editor on a rounded frame; the frame takes the accent while it has the focus.
// The placeholder shows at the top leading corner while the text is empty.
class ShowTextArea : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal radius = 5;

    // `name` is read out for the editor; `minHeight` in points.
    ShowTextArea(const QString &name, int minHeight, QWidget *parent = nullptr);

    QPlainTextEdit *editor() const { return m_editor; }
    QString text() const;
    // Shows `text` unless the editor already holds it, keeping the cursor at the same place
    // where it still can be; reports no edit.
    void setText(const QString &text);
    void setPlaceholder(const QString &placeholder);

    // As tall as its minimum; a layout with room to spare may make it taller.
    QSize sizeHint() const override;

Q_SIGNALS:
    // The user changed the text.
    void edited(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void recolor();

    QPlainTextEdit *m_editor;
    bool m_showing = false;
};

namespace ShowControls {

// A section heading of the panels: the subheadline font at medium weight.
QLabel *heading(const QString &text, QWidget *parent);
// Gives the labels one width, the widest one's, so that rows of controls line up.
void alignLabels(const QList<QLabel *> &labels);

} // namespace ShowControls
