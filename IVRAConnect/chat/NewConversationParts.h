// NewConversationParts: the pieces of the new-conversation sheet: a candidate row, the badge of
// a membership kind, and the two-way mode picker.
#pragma once

#include <QAbstractButton>
#include <QLabel>

#include "service/ChatRecords.h"

class ImageCache;

// The membership kind on a small capsule of the quaternary fill.
class KindBadge : public QLabel {
    Q_OBJECT

public:
    KindBadge(const QString &text, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A candidate: the whole row is one button that adds the person. A kind other than "staff"
// shows as a badge.
class PersonRow : public QAbstractButton {
    Q_OBJECT

public:
    PersonRow(const DirectoryPerson &person, ImageCache *images, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void paintSymbol();

    QLabel *m_symbol;
};

// One half of the mode picker: the chosen one is filled with the accent colour.
class ModeSegment : public QAbstractButton {
    Q_OBJECT

public:
    ModeSegment(const QString &title, QWidget *parent);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The frame the two segments sit on.
class ModeFrame : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};
