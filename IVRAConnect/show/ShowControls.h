// Controls the presentation screens share: the access badge, the labelled whole-number field, the
// theme-role picker and the hint line.
#pragma once

#include <QLabel>
#include <QString>

// A small capsule with the access label; the owner's in the accent colour.
class ShowBadge : public QLabel {
    Q_OBJECT

public:
    ShowBadge(const QString &text, bool accent, QWidget *parent = nullptr);

    bool accent() const { return m_accent; }
    void setAccent(bool accent);

private:
    bool m_accent;
};
