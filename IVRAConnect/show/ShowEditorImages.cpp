// ShowEditor's images: checking a picked file, uploading it, and placing the uploaded image.
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include "service/APIClient.h"
#include "service/ShowRequests.h"
#include "show/ShowEditor.h"
#include "show/ShowRules.h"

namespace {

// The reply of an upload: the stored image's id.
struct ShowMadeImage {
    QString id;

    static constexpr auto fields = JSON::fields(JSON::required("id", &ShowMadeImage::id));
};

// Used when the file cannot be opened and for failures that carry no message for the user.
const QString uploadFailed = QStringLiteral("The image could not be uploaded.");

} // namespace

// Sets the three upload fields together, so listeners get one signal and never see a half-updated
// state. Callers changing just the message pass the other two back as they are.
void ShowEditor::setUpload(bool uploading, const std::optional<QString> &target, const std::optional<QString> &error)
{
    if (m_uploading == uploading && m_uploadTarget == target && m_uploadError == error)
        return;
    m_uploading = uploading;
    m_uploadTarget = target;
    m_uploadError = error;
    Q_EMIT uploadChanged();
}

void ShowEditor::setUploadError(const std::optional<QString> &error)
{
    setUpload(m_uploading, m_uploadTarget, error);
}

// The parameters are taken by value because the coroutine uses them after it has been suspended,
// when a caller's originals may be gone. A file refused by the checks only sets the message and
// leaves the rest of the upload state as it was.
QCoro::Task<> ShowEditor::upload(QString filePath, std::optional<QString> target)
{
    const QFileInfo info(filePath);
    // Judged by the file name's suffix, not by the content; the same type is sent along with the
    // bytes.
    const std::optional<QByteArray> type = ShowRules::imageType(info.suffix());
    if (!type) {
        setUpload(m_uploading, m_uploadTarget, ShowRules::imageTypeMessage());
        co_return;
    }
    // A size that cannot be read is left to the server.
    if (info.exists() && info.size() > ShowRules::imageBytes) {
        setUpload(m_uploading, m_uploadTarget, ShowRules::imageSizeMessage());
        co_return;
    }
    if (m_deck.slides.isEmpty())
        co_return;
    // The image goes to this slide even when the user moves on meanwhile.
    const QString slideId = m_deck.slides[at()].id;
    // The editor may be destroyed while the request runs. Until this pointer is checked after the
    // wait, results go into local variables and no member may be touched.
    const QPointer<ShowEditor> self(this);
    setUpload(true, target, std::nullopt);

    std::optional<QString> imageId;
    std::optional<QString> problem;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        problem = uploadFailed;
    } else {
        QByteArray bytes = file.readAll();
        file.close();
        try {
            const ShowMadeImage made = co_await m_api.upload<ShowMadeImage>(
                ShowRequests::imagesPath(m_meta.id), std::move(bytes), *type, {}, QByteArrayLiteral("POST"));
            imageId = made.id;
        } catch (const APIError &failure) {
            problem = failure.message;
        } catch (const std::exception &) {
            problem = uploadFailed;
        }
    }
    if (!self)
        co_return;
    if (imageId)
        placeImage(*imageId, slideId, target);
    // On success m_uploadError is passed back because placeImage may just have set it, for a
    // deleted slide or a full one; clearing it here would hide that message.
    setUpload(false, std::nullopt, problem ? problem : m_uploadError);
}

// Finds the slide by id, since slides may have been moved or deleted during the upload. A target
// that is gone or is no image element falls through to a new element.
void ShowEditor::placeImage(const QString &imageId, const QString &slideId, const std::optional<QString> &target)
{
    const auto slide = std::find_if(m_deck.slides.begin(), m_deck.slides.end(),
                                    [&slideId](const ShowSlide &candidate) { return candidate.id == slideId; });
    if (slide == m_deck.slides.end()) {
        setUpload(m_uploading, m_uploadTarget,
                  QStringLiteral("The slide was deleted while the image uploaded. Add the image again."));
        return;
    }
    if (target) {
        for (ShowElement &element : slide->elements) {
            if (element.id == *target && element.type == u"image") {
                element.imageId = imageId;
                // Replacing an image adds no element, so this path works on a full slide too, and
                // it leaves the selection alone.
                changed();
                return;
            }
        }
    }
    if (slide->elements.size() >= ShowRules::elementsPerSlide) {
        setUpload(m_uploading, m_uploadTarget, ShowRules::slideFullMessage());
        return;
    }
    ShowElement image;  // the defaults of every kind, then the image's own fields
    image.id = m_newId();
    // Centred on the 1600 by 900 slide: (1600 - 800) / 2 = 400 and (900 - 550) / 2 = 175.
    image.x = 400;
    image.y = 175;
    image.w = 800;
    image.h = 550;
    image.type = QStringLiteral("image");
    image.imageId = imageId;
    // Worked out before changed, whose listeners could alter the deck or the current slide.
    const bool onCurrent = slide - m_deck.slides.begin() == at();
    slide->elements.append(image);
    changed();
    // If the user has moved to another slide, the selection and tab there are left as they are.
    if (onCurrent) {
        setSelected(image.id);
        setTab(QStringLiteral("edit"));
    }
}
