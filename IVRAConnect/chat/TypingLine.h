// TypingLine: who is typing in the open conversation, in one line of fixed height between the
// messages and the composer; a single space while nobody is, so the line keeps its place.
#pragma once

#include <QHash>
#include <QLabel>
#include <QStringList>

class TypingLine : public QLabel {
    Q_OBJECT

public:
    static constexpr int lineHeight = 18;
    static constexpr int inset = 18;

    explicit TypingLine(QWidget *parent = nullptr);

    // "Ann is typing…", "Ann, Bob are typing…"; an id without a name is "Someone"; " " for nobody.
    static QString line(const QStringList &userIds, const QHash<QString, QString> &names);
    void setTyping(const QStringList &userIds, const QHash<QString, QString> &names);

protected:
    void changeEvent(QEvent *event) override;
};
