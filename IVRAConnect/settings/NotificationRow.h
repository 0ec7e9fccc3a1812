// NotificationRow: one notification in the bell's panel: the unread mark, the title, up to three
// lines of its text and its age ("5 minutes ago"); the whole row is one button.
#pragma once

#include <QAbstractButton>
#include <QDateTime>
#include <QString>

#include "service/ChatEvents.h"

class QLabel;

// The age of `date` seen from `now` in the user's language, in full words and by its largest whole
// calendar unit: "5 minutes ago", "2 weeks ago", "in 3 hours".
QString relativeAge(const QDateTime &date, const QDateTime &now);

// A text wrapped to the width it gets and cut at a number of lines, the last one ending in "…".
class ClampedText : public QWidget {
    Q_OBJECT

public:
    ClampedText(const QString &text, int maxLines, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    int maxLines() const { return m_maxLines; }
    // The lines drawn at `width`, the cut one elided.
    QStringList lines(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    int m_maxLines;
};

class NotificationRow : public QAbstractButton {
    Q_OBJECT

public:
    NotificationRow(const NotificationItem &item, const QDateTime &now, QWidget *parent = nullptr);

    const NotificationItem &item() const { return m_item; }
    bool unread() const { return !m_item.readAt.has_value(); }

    static constexpr int dotSize = 8;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    NotificationItem m_item;
};
