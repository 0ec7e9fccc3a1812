// ShowEditor: one open presentation while it is edited: the edited deck, the current slide and
// the selected element, the editing operations and their limits, the debounced save of the whole
// deck with its conflict handling, and image uploads. Screens change the deck only through it.
// Every change is counted; a save covers the changes counted when it started, so what is unsaved
// is told by the count, not by comparing content.
#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "service/APIError.h"
#include "service/SuitePerson.h"
#include "service/Timers.h"
#include "show/ShowRecords.h"

class APIClient;
class ShowLogic;

class ShowEditor : public QObject {
    Q_OBJECT

public:
    enum class Status { saved, pending, saving, error, conflict };

    // The edited part of the presentation; slides in order, each slide's elements in stacking
    // order (the last drawn on top).
    struct Deck {
        QString title;
        ShowTheme theme;
        QList<ShowSlide> slides;
        friend bool operator==(const Deck &, const Deck &) = default;
    };

    using IdMaker = std::function<QString()>;

    // `delay` is the save debounce (the deck screen passes 1.2 s). Without `newId` ids are made by
    // makeId, without `logic` the shared one is used, and without `timers` real time runs.
    ShowEditor(APIClient &api, const ShowPresentation &presentation, std::chrono::milliseconds delay,
               IdMaker newId = {}, ShowLogic *logic = nullptr, Timers *timers = nullptr, QObject *parent = nullptr);
    ~ShowEditor() override;

    // 16 lower-case hexadecimal digits from a random UUID.
    static QString makeId();
    // A fresh id from this editor's id maker, for the elements and slides that screens make.
    QString newId() const { return m_newId(); }

    // ---- State ----
    const ShowPresentation &meta() const { return m_meta; }
    void setMeta(const ShowPresentation &meta);
    const Deck &deck() const { return m_deck; }
    qsizetype current() const { return m_current; }
    void setCurrent(qsizetype index);
    const std::optional<QString> &selected() const { return m_selected; }
    void setSelected(const std::optional<QString> &id);
    const QString &tab() const { return m_tab; }
    void setTab(const QString &tab);
    const QString &newLayout() const { return m_newLayout; }
    void setNewLayout(const QString &layout);
    qint64 editContent() const { return m_editContent; }
    // The canvas asks the element panel to edit the selected element's content.
    void requestEditContent();

    // The index of the current slide, clamped to the last one (0 for an empty deck).
    qsizetype at() const;
    // The selected element of the current slide, if it is on it.
    std::optional<ShowElement> element() const;
    // The current slide holds as many elements as a slide may.
    bool full() const;

    // ---- Editing ----
    // Counts one change and schedules the save; screens call it after editing a deck field.
    void changed();
    // Applies `edit` to the deck (a title, a slide's background or notes, the brand colour
    // cleared) and counts it as one change.
    void editDeck(const std::function<void(Deck &)> &edit);
    // Replaces the element with the same id on the current slide (counted even when none has it).
    void setElement(const ShowElement &element);
    // Puts the element on top of the current slide and selects it. Callers check `full` first.
    void add(const ShowElement &element);
    void remove(const QString &elementId);
    bool canMoveElement(qsizetype step) const;
    // Exchanges the selected element with the one `step` places away in the stack.
    void moveElement(qsizetype step);
    // A copy of the selected element 40 units down and right where it still fits, selected.
    void duplicateElement();
    void moveSlide(qsizetype step);
    // Inserts the slide after the current one and makes it current; refused at the slide limit.
    void insert(const ShowSlide &slide);
    void duplicateSlide();
    // Refused for the last slide left.
    void deleteSlide();
    // Sets the theme; a brand colour that does not read on the new background is dropped, and
    // the notice saying so is returned.
    std::optional<QString> chooseTheme(const QString &id);
    // Sets the brand colour (lower case) when it reads on the theme's background.
    void pickBrand(const QString &color);

    // ---- Saving ----
    Status status() const { return m_status; }
    const std::optional<QString> &error() const { return m_error; }
    const QDateTime &savedAt() const { return m_savedAt; }
    bool keeping() const { return m_keeping; }
    qint64 revision() const { return m_revision; }
    // "Saved <date and time>", "Unsaved changes", "Saving…" or "Not saved".
    QString statusText() const;
    // The save body: the deck with the revision and the trimmed title, as ShowJSON writes it.
    QByteArray saveBody() const;
    // Saves now if anything is unsaved, after any save already running. True when nothing was
    // unsaved or the save succeeded; false when it was refused, failed or met a conflict.
    QCoro::Task<bool> saveNow();
    // After a conflict: saves the local deck over the newest revision.
    QCoro::Task<> keepMine();
    // Replaces the deck with the server's newest; throws the request's failure, changing nothing.
    QCoro::Task<> reload();
    // Cancels a waiting save; a running one goes on.
    void stop();

    // ---- Images ----
    bool uploading() const { return m_uploading; }
    const std::optional<QString> &uploadTarget() const { return m_uploadTarget; }
    const std::optional<QString> &uploadError() const { return m_uploadError; }
    // Screens clear the message, or show a failure of their own there.
    void setUploadError(const std::optional<QString> &error);
    // Uploads a PNG, JPEG or WebP file of at most 10 MB into the image element `target` of the
    // current slide, else into a new image element there. Reports through the upload state.
    QCoro::Task<> upload(QString filePath, std::optional<QString> target = std::nullopt);
    // Puts an uploaded image into the target image element of the slide, else into a new one.
    void placeImage(const QString &imageId, const QString &slideId, const std::optional<QString> &target);

    // ---- Sharing (the owner's; sent at once, apart from the deck's saves) ----
    // The colleagues the presentation can be shared with.
    QCoro::Task<QList<SuitePerson>> people();
    // The whole sharing list as (user id, access) and whether the organization link is on; the
    // returned presentation becomes `meta`. Throws the request's failure, changing nothing.
    QCoro::Task<> saveSharing(QList<std::pair<QString, QString>> shares, bool link);
    // Turns the public link on or off, or makes a new one; the returned presentation becomes `meta`.
    QCoro::Task<> savePublicLink(bool enabled, bool regenerate);
    // A path (the public one, say) made absolute against the REST host.
    QUrl webURL(const QString &path) const;
    // The organization link while the presentation has one: "/suite/slides/l/<token>" on the REST host.
    std::optional<QUrl> linkURL() const;

    // The logic operations the editor works with, for the panels' fitting and colours.
    ShowLogic &logic() const { return m_logic; }

Q_SIGNALS:
    void metaChanged();
    void deckChanged();
    // current or selected
    void selectionChanged();
    void tabChanged();
    void newLayoutChanged();
    void editContentChanged();
    // status, error, savedAt or keeping
    void statusChanged();
    // uploading, uploadTarget or uploadError
    void uploadChanged();
    // A save request ended (callers of saveNow waiting for it look again), or the editor ends.
    void saveEnded();

private:
    void schedule();
    void setStatus(Status status, const std::optional<QString> &error);
    void setStatus(Status status) { setStatus(status, m_error); }
    void setKeeping(bool keeping);
    void setUpload(bool uploading, const std::optional<QString> &target, const std::optional<QString> &error);
    ShowSlide &slideAt() { return m_deck.slides[at()]; }
    qsizetype selectedIndex() const;
    QCoro::Task<bool> send(QByteArray body, qint64 mark);
    void saveFailed(const std::optional<APIError> &error);

    APIClient &m_api;
    ShowLogic &m_logic;
    std::unique_ptr<Timers> m_ownTimers;
    Timers &m_timers;
    std::chrono::milliseconds m_delay;
    IdMaker m_newId;

    ShowPresentation m_meta;
    Deck m_deck;
    qsizetype m_current = 0;
    std::optional<QString> m_selected;
    Status m_status = Status::saved;
    std::optional<QString> m_error;
    QDateTime m_savedAt;
    bool m_keeping = false;
    QString m_tab = QStringLiteral("edit");
    QString m_newLayout = QStringLiteral("title-content");
    bool m_uploading = false;
    std::optional<QString> m_uploadTarget;
    std::optional<QString> m_uploadError;
    qint64 m_editContent = 0;

    qint64 m_revision = 0;
    qint64 m_changes = 0;
    qint64 m_saved = 0;
    bool m_conflicted = false;
    // A save request is under way; later callers of saveNow wait for it.
    bool m_inFlight = false;
    // Bumped by reload: the reply of a save sent before it no longer speaks for this deck.
    quint64 m_generation = 0;
    // False once the editor ends, for the callers of saveNow still waiting.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    Timers::Id m_timer = 0;
};
