// FilePreview: the sheet that shows one local file (a PDF, a picture or a text; other files go to
// the desktop's own program, unless they could run one) under a header that offers "Save…" and
// "Close".
#pragma once

#include <QDialog>
#include <QUrl>
#include <optional>

class ErrorText;

class FilePreview : public QDialog {
    Q_OBJECT

public:
    enum class Kind { pdf, picture, text, other };

    // Window-modal over `parent`; present it with open(), dismissed by "Close" or Escape.
    FilePreview(QUrl url, QString title, QWidget *parent = nullptr);

    QUrl url() const { return m_url; }
    QString title() const { return m_title; }
    // What the sheet shows: the file's kind, or `other` when it could not be read as that kind.
    Kind kind() const { return m_kind; }

    // A ".pdf" name in any case is a PDF; otherwise a readable picture, then a text file by its
    // content type; everything else is `other`.
    static Kind kindOf(const QString &filePath);
    // Whether the desktop's opener would run the file rather than show it: a launcher (.desktop),
    // a script (a "#!" first line, a script's name ending or type), an executable or AppImage, or
    // any file with an executable bit. Such a file is only ever saved.
    static bool canRun(const QString &filePath);
    // Where a picture of `imageSize` lies in `frame`: centred, scaled down to fit, never up.
    static QRectF pictureRect(const QSizeF &imageSize, const QRectF &frame);
    // Text files show this many bytes at most.
    static constexpr qint64 textLimit = 1 << 20;

    // Asks where to save a copy (proposing the title) and replaces that file in one step; a
    // failure shows under the header.
    void saveCopy();
    std::optional<QString> problem() const { return m_problem; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildContent();
    QWidget *pdfContent();
    QWidget *pictureContent();
    QWidget *textContent();
    QWidget *otherContent();
    void openWith();

    QUrl m_url;
    QString m_title;
    Kind m_kind;
    std::optional<QString> m_problem;
    ErrorText *m_problemText = nullptr;
};
