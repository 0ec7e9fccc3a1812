// WriterImageView: one image block's picture, or its loading or failure state, drawn from the
// document's WriterImages; it asks the loader for its image whenever it is shown.
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

class ProgressSpinner;
class WriterImages;

class WriterImageView : public QWidget {
    Q_OBJECT

public:
    enum class State { loading, loaded, failed };

    static constexpr int maxPictureHeight = 384;
    static constexpr int loadingHeight = 60;
    static constexpr int cornerRadius = 6;

    WriterImageView(WriterImages *images, const QString &imageId, const QString &alt, QWidget *parent = nullptr);
    ~WriterImageView() override;

    // A new id is asked for at once when the view is shown; the alt text names the view.
    void setImage(const QString &imageId, const QString &alt);
    const QString &imageId() const { return m_imageId; }
    const QString &alt() const { return m_alt; }

    State state() const;
    // The picture's size in a frame `width` wide: its own size, scaled down with its aspect ratio
    // kept to fit the width and at most 384 high.
    static QSize fittedSize(QSize picture, int width);
    // Where the picture is drawn now, leading-aligned; empty unless loaded.
    QRect pictureRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void startLoad();
    void refresh();
    void placeSpinner();
    // The failure line's text rectangle in a frame `width` wide.
    QRect failureTextRect(int width) const;
    void paintPicture(QPainter &painter);
    void paintFailure(QPainter &painter);

    QPointer<WriterImages> m_images;
    QString m_imageId;
    QString m_alt;
    ProgressSpinner *m_spinner = nullptr;
    // The picture scaled and rounded for the last size it was drawn at.
    QPixmap m_rounded;
    qint64 m_roundedFrom = 0;  // the cache key of the image it was made from
};
