// MentionList: the pop-up of people to mention while an "@" and a name are typed. The composer
// owns the candidates and the highlighted row and moves it with the keyboard; the list shows
// them and picks a row that is clicked.
#pragma once

#include <QAbstractButton>
#include <QList>
#include <QWidget>
#include <functional>

#include "chat/ChatText.h"

class ImageCache;
class QVBoxLayout;

class MentionList : public QWidget {
    Q_OBJECT

public:
    static constexpr int listWidth = 260;
    static constexpr int rowHeight = 28;
    static constexpr int padding = 4;

    explicit MentionList(ImageCache *images, QWidget *parent = nullptr);

    // Shows these people in this order, the row at `active` highlighted.
    void setOptions(const QList<MentionPerson> &options, int active);
    const QList<MentionPerson> &options() const { return m_options; }
    int active() const { return m_active; }

    // Called with the person of a clicked row.
    std::function<void(const MentionPerson &)> pick;

    // The row widgets, in order; each is a button.
    QList<QAbstractButton *> rows() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    ImageCache *m_images;
    QList<MentionPerson> m_options;
    int m_active = -1;
    QVBoxLayout *m_column;
    QList<QAbstractButton *> m_rows;
};
