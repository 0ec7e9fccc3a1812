// NewConversationParts: the pieces of the new-conversation sheet: a candidate row and the badge
// of a membership kind.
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
