// FilePreview: the header, the content for each kind of file and saving a copy.
#include "viewkit/FilePreview.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMimeDatabase>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>

#include "viewkit/ErrorText.h"
#include "viewkit/FailureText.h"
#include "viewkit/PdfViews.h"
#include "viewkit/Shade.h"
#include "viewkit/SuiteFiles.h"
#include "viewkit/Theme.h"

namespace {

// One line of text, shortened at the end when it does not fit.
class TitleLabel final : public QLabel {
public:
    // Keeps the whole title in m_text, while the label's own text is only the part that fits the
    // present width.
    TitleLabel(QString text, QWidget *parent) : QLabel(parent), m_text(std::move(text))
    {
        // Plain text keeps a title that contains markup characters from being read as rich text.
        setTextFormat(Qt::PlainText);
        // With the width ignored, a long title cannot widen the dialog; the layout sets the width
        // and resizeEvent cuts the text to it.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The tooltip and the accessible name carry the full title even when the visible text is
        // shortened.
        setToolTip(m_text);
        setAccessibleName(m_text);
        QLabel::setText(m_text);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // Elides from m_text rather than from the text shown, so that widening the label brings
        // the cut part back.
        QLabel::setText(fontMetrics().elidedText(m_text, Qt::ElideRight, std::max(width(), 0)));
    }

private:
    QString m_text;
};

// A hairline between the header and the content, in a faint shade of the text colour.
class Divider final : public QWidget {
public:
    explicit Divider(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QColor line = palette().color(QPalette::WindowText);
        // The line is more opaque on a dark palette, 0.22 against 0.14.
        line.setAlphaF(Theme::isDark(palette()) ? 0.22 : 0.14);
        QPainter(this).fillRect(rect(), line);
    }
};

// A picture drawn centred, scaled down to fit.
class PictureView final : public QWidget {
public:
    PictureView(QImage image, QWidget *parent) : QWidget(parent), m_image(std::move(image))
    {
        // The picture's own size must not set the dialog's size: the view takes what space it gets
        // and scales the picture when painting.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Base));
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Pixels become logical units before fitting: an image of 800 by 600 pixels with a device
        // pixel ratio of 2 counts as 400 by 300.
        const QSizeF logical = QSizeF(m_image.size()) / m_image.devicePixelRatio();
        // The frame is the widget less 12 on each side, so even a large picture keeps a margin of
        // the base colour.
        painter.drawImage(FilePreview::pictureRect(logical, QRectF(rect()).adjusted(12, 12, -12, -12)), m_image);
    }

private:
    QImage m_image;
};

// Types the desktop would run or install rather than show; their subtypes count too.
const QStringList runnableTypes = {
    QStringLiteral("application/x-desktop"),       QStringLiteral("application/x-executable"),
    QStringLiteral("application/x-sharedlib"),     QStringLiteral("application/vnd.appimage"),
    QStringLiteral("application/x-iso9660-appimage"), QStringLiteral("application/x-shellscript"),
    QStringLiteral("application/x-perl"),          QStringLiteral("text/x-python"),
    QStringLiteral("text/x-python3"),              QStringLiteral("application/x-ruby"),
    QStringLiteral("application/x-php"),           QStringLiteral("text/javascript"),
    QStringLiteral("application/x-java-archive"),  QStringLiteral("application/x-msdownload"),
    QStringLiteral("application/x-ms-dos-executable"), QStringLiteral("application/x-msi"),
    QStringLiteral("application/x-bat"),
};

// Name endings of scripts and programs, in case the type database does not know one.
const QStringList runnableSuffixes = {
    QStringLiteral("desktop"), QStringLiteral("appimage"), QStringLiteral("sh"),   QStringLiteral("bash"),
    QStringLiteral("zsh"),     QStringLiteral("ksh"),      QStringLiteral("csh"),  QStringLiteral("fish"),
    QStringLiteral("command"), QStringLiteral("py"),       QStringLiteral("pyw"),  QStringLiteral("pl"),
    QStringLiteral("rb"),      QStringLiteral("php"),      QStringLiteral("js"),   QStringLiteral("mjs"),
    QStringLiteral("jar"),     QStringLiteral("exe"),      QStringLiteral("msi"),  QStringLiteral("bat"),
    QStringLiteral("cmd"),     QStringLiteral("com"),      QStringLiteral("ps1"),  QStringLiteral("vbs"),
};

bool runnableType(const QMimeType &mime)
{
    // inherits() is true for the type itself and for each type derived from it, so the list needs
    // only the base types.
    return std::any_of(runnableTypes.cbegin(), runnableTypes.cend(),
                       [&mime](const QString &type) { return mime.inherits(type); });
}

} // namespace

// The kind is worked out from m_url, not from the parameter, which has been moved from by then.
// This relies on m_url being declared before m_kind in the class.
FilePreview::FilePreview(QUrl url, QString title, QWidget *parent)
    : QDialog(parent), m_url(std::move(url)), m_title(std::move(title)), m_kind(kindOf(m_url.toLocalFile()))
{
    setWindowTitle(m_title);
    setWindowModality(Qt::WindowModal);
    setMinimumSize(720, 560);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(buildHeader());
    stack->addWidget(new Divider(this));
    // The stretch of 1 gives the content all the height that the header and the divider leave.
    stack->addWidget(buildContent(), 1);
}

void FilePreview::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Shades derive from the palette, so they are refreshed when it changes, after the base class
    // has handled the event.
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
}

QWidget *FilePreview::buildHeader()
{
    auto *header = new QWidget(this);
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *title = new TitleLabel(m_title, header);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(Theme::font(Theme::TextStyle::headline));
    auto *save = new QPushButton(QStringLiteral("Save…"), header);
    save->setObjectName(QStringLiteral("saveCopy"));
    // In a dialog an auto-default button can be pressed by Enter; turning this off here and on the
    // other buttons keeps a stray Enter from saving, closing or opening something.
    save->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, &FilePreview::saveCopy);
    // Escape reaches the dialog's reject() as well.
    auto *close = new QPushButton(QStringLiteral("Close"), header);
    close->setObjectName(QStringLiteral("close"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(title, 1, Qt::AlignVCenter);
    row->addWidget(save, 0, Qt::AlignVCenter);
    row->addWidget(close, 0, Qt::AlignVCenter);
    column->addLayout(row);

    // Stays hidden, and so takes no room in the layout, until saveCopy() has a failure to show.
    m_problemText = new ErrorText(QString(), header);
    m_problemText->hide();
    column->addWidget(m_problemText);
    return header;
}

QWidget *FilePreview::buildContent()
{
    // A builder returns null when it cannot read the file as its kind. That case and Kind::other
    // both end in otherContent().
    QWidget *content = nullptr;
    switch (m_kind) {
    case Kind::pdf: content = pdfContent(); break;
    case Kind::picture: content = pictureContent(); break;
    case Kind::text: content = textContent(); break;
    case Kind::other: break;
    }
    if (!content) {
        // The kind is corrected as well, so that kind() tells what the sheet really shows and not
        // what the file's name or type promised.
        m_kind = Kind::other;
        content = otherContent();
    }
    content->setObjectName(QStringLiteral("content"));
    return content;
}

QWidget *FilePreview::pdfContent()
{
    // A null view from here would lead buildContent() to the fallback page.
    return PdfViews::make(m_url.toLocalFile(), this);
}

QWidget *FilePreview::pictureContent()
{
    QImageReader reader(m_url.toLocalFile());
    // Applies the orientation stored in the file, so that a photo taken with the camera turned
    // appears upright.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    // kindOf() only recognised the format; decoding the pixels can still fail, for instance on a
    // truncated file.
    if (image.isNull())
        return nullptr;
    return new PictureView(image, this);
}

QWidget *FilePreview::textContent()
{
    QFile file(m_url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    // Reads at most textLimit bytes, which bounds the memory and the layout work for a huge log
    // file.
    const QByteArray bytes = file.read(textLimit);
    // Asked right after the read: a file of exactly 1,048,576 bytes counts as whole, while one
    // more byte brings up the note below.
    const bool whole = file.atEnd();

    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *text = new QPlainTextEdit(box);
    text->setObjectName(QStringLiteral("text"));
    text->setReadOnly(true);
    text->setFrameShape(QFrame::NoFrame);
    // A fixed-width face keeps columns and indentation in line.
    text->setFont(Theme::monospaced(Theme::TextStyle::body));
    text->document()->setDocumentMargin(12);
    text->setPlainText(QString::fromUtf8(bytes));
    column->addWidget(text, 1);
    if (!whole) {
        auto *note = new QLabel(QStringLiteral("Only the beginning of this file is shown."), box);
        note->setObjectName(QStringLiteral("partial"));
        note->setContentsMargins(12, 6, 12, 6);
        note->setFont(Theme::font(Theme::TextStyle::callout));
        Shade::set(note, Shade::secondary);
        column->addWidget(note);
    }
    return box;
}

QWidget *FilePreview::otherContent()
{
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setSpacing(12);
    column->addStretch(1);
    auto *line = new QLabel(QStringLiteral("This file can\u2019t be shown here."), box);
    line->setAlignment(Qt::AlignCenter);
    Shade::set(line, Shade::secondary);
    column->addWidget(line);
    // Decides between the explanation and the button. A runnable file gets no button at all, so
    // openWith() cannot be reached from its sheet.
    if (canRun(m_url.toLocalFile())) {
        // Opening it would run it: it can only be saved, with "Save…" above.
        auto *note = new QLabel(QStringLiteral("It could run a program on your computer, so it can only be saved."), box);
        note->setObjectName(QStringLiteral("onlySave"));
        note->setAlignment(Qt::AlignCenter);
        note->setWordWrap(true);
        Shade::set(note, Shade::secondary);
        column->addWidget(note);
    } else {
        auto *open = new QPushButton(QStringLiteral("Open with…"), box);
        open->setObjectName(QStringLiteral("openWith"));
        open->setAutoDefault(false);
        connect(open, &QPushButton::clicked, this, &FilePreview::openWith);
        column->addWidget(open, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return box;
}

void FilePreview::openWith()
{
    // Checked again: the file may have changed since the sheet was built.
    const QString path = m_url.toLocalFile();
    // When the file has become runnable in the meantime, the click does nothing.
    if (!canRun(path))
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// Goes from the cheap tests to the costly ones, and one hit is enough: permission bits, name
// ending, first two bytes, then the type database.
bool FilePreview::canRun(const QString &filePath)
{
    const QFileInfo info(filePath);
    constexpr QFile::Permissions executable = QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
    // Any single bit counts: a file with mode 744 is runnable through its owner's bit alone, one
    // with mode 644 passes on to the next test.
    if (info.permissions() & executable)
        return true;
    // suffix() is the part after the last dot, in lower case here, so "setup.old.SH" is tested as
    // "sh".
    if (runnableSuffixes.contains(info.suffix().toLower()))
        return true;
    QFile file(filePath);
    // A file that cannot be opened, or is shorter than two bytes, just fails this test and is
    // still judged by its type.
    if (file.open(QIODevice::ReadOnly) && file.peek(2) == "#!")
        return true;
    // By name and content together, and by each alone: a program named like a text file, or a
    // script whose content looks like plain text.
    const QMimeDatabase database;
    return runnableType(database.mimeTypeForFile(info)) || runnableType(database.mimeTypeForFile(filePath, QMimeDatabase::MatchContent))
        || runnableType(database.mimeTypeForFile(filePath, QMimeDatabase::MatchExtension));
}

// The order of the tests matters, since the first match wins. Scripts are often plain text and so
// come out as text: they are displayed, never handed to the desktop.
FilePreview::Kind FilePreview::kindOf(const QString &filePath)
{
    const QFileInfo info(filePath);
    // Decided by the name alone; the content is not looked at here.
    if (info.suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0)
        return Kind::pdf;
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info);
    // Both the type and Qt's own reader must agree. An image type that Qt cannot decode goes on to
    // the text test, where a format that is also plain text can still be shown as its source.
    if (mime.name().startsWith(QLatin1String("image/")) && !QImageReader::imageFormat(filePath).isEmpty())
        return Kind::picture;
    // The second half catches types outside "text/" that the database derives from plain text.
    if (mime.name().startsWith(QLatin1String("text/")) || mime.inherits(QStringLiteral("text/plain")))
        return Kind::text;
    return Kind::other;
}

QRectF FilePreview::pictureRect(const QSizeF &imageSize, const QRectF &frame)
{
    // Also keeps the divisions below from meeting a zero width or height.
    if (imageSize.isEmpty() || frame.isEmpty())
        return {};
    // The limit of 1.0 stops enlargement. A 1000 by 500 picture in a 400 by 400 frame gives min(1,
    // 0.4, 0.8) = 0.4, so it is drawn at 400 by 200 with 100 free above and below; a 200 by 100
    // picture keeps its size.
    const qreal scale = std::min({1.0, frame.width() / imageSize.width(), frame.height() / imageSize.height()});
    const QSizeF size = imageSize * scale;
    return QRectF(frame.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

void FilePreview::saveCopy()
{
    const std::optional<QString> target = SuiteFiles::dialogs().chooseSaveLocation(this, SuiteFiles::cleanName(m_title));
    // Cancelling leaves everything as it was, including the message of an earlier failure.
    if (!target || target->isEmpty())
        return;
    // Cleared before the new attempt, so that a success after a failure also removes the old
    // message.
    m_problem.reset();
    try {
        SuiteFiles::copyFile(m_url.toLocalFile(), *target);
    } catch (const std::exception &error) {
        m_problem = failureText(error);
    }
    // Text and visibility both follow m_problem: no value gives an empty, hidden line.
    m_problemText->setText(m_problem.value_or(QString()));
    m_problemText->setVisible(m_problem.has_value());
}
