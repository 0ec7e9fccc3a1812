// MessageAttachments: the files of one message under its text: pictures inline as tiles, every
// other file as a chip with its icon, name, size and the preview and save buttons. It loads the
// pictures and nothing else; looking at and saving a file are the screen's FileActions.
#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QWidget>

#include "chat/FileActions.h"
#include "service/ChatRecords.h"

class ImageCache;
class QLabel;
class QMenu;
class QToolButton;

// One picture, filling its frame (cut to it, aspect ratio kept) in rounded corners; a click opens
// the preview.
class AttachmentPicture : public QAbstractButton {
    Q_OBJECT

public:
    AttachmentPicture(Attachment attachment, QString url, QSize size, ImageCache *images, QWidget *parent = nullptr);

    const Attachment &attachment() const { return m_attachment; }
    QString url() const { return m_url; }
    // The loaded picture; null until it is there (and for good when it cannot be loaded).
    QImage image() const { return m_image; }
    QSize sizeHint() const override { return m_size; }

    static constexpr qreal radius = 10;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void load(ImageCache *images);
    // The picture scaled once to the tile's device pixels, not at every paint.
    const QPixmap &scaled();

    Attachment m_attachment;
    QString m_url;
    QSize m_size;
    QImage m_image;
    QPixmap m_scaled;
    bool m_keyboardFocus = false;
};

// One file: its type's icon, the name and size, then the preview and save buttons. A double click
// anywhere opens the preview.
class AttachmentChip : public QFrame {
    Q_OBJECT

public:
    AttachmentChip(Attachment attachment, FileActions files, QWidget *parent = nullptr);

    const Attachment &attachment() const { return m_attachment; }
    QToolButton *previewButton() const { return m_preview; }
    QToolButton *saveButton() const { return m_save; }
    // As wide as a chip may be; narrower only where the room is.
    QSize sizeHint() const override { return {maximumWidth, QFrame::sizeHint().height()}; }

    static constexpr int maximumWidth = 340;
    static constexpr qreal radius = 10;

Q_SIGNALS:
    void previewRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void drawIcon();

    Attachment m_attachment;
    QLabel *m_icon;
    QToolButton *m_preview;
    QToolButton *m_save;
};

class MessageAttachments : public QWidget {
    Q_OBJECT

public:
    // `files` gives the pictures' addresses; `images` loads them with the user's authorization.
    MessageAttachments(QList<Attachment> attachments, FileActions files, ImageCache *images, QWidget *parent = nullptr);

    const QList<Attachment> &attachments() const { return m_attachments; }
    QList<AttachmentPicture *> pictures() const { return m_pictures; }
    QList<AttachmentChip *> chips() const { return m_chips; }

    // A picture is an attachment whose content type begins with "image/", exactly so.
    static bool isPicture(const Attachment &attachment);
    // A lone picture gets the large tile; several share a row of small ones.
    static QSize tileSize(int pictures);
    // The content type a file name's extension stands for; plain data without one.
    static QString fileType(const QString &fileName);
    // The bundled symbol drawn for a content type when the desktop's icon theme has none.
    static QString symbolFor(const QString &contentType);
    // The items of a picture's or chip's context menu: "Preview" and "Save…".
    static QMenu *fileMenu(const Attachment &attachment, const FileActions &files, QWidget *parent);

    static constexpr int spacing = 6;

private:
    QList<Attachment> m_attachments;
    FileActions m_files;
    QList<AttachmentPicture *> m_pictures;
    QList<AttachmentChip *> m_chips;
};
