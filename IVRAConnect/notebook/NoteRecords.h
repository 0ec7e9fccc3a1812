// The notebook's records: notes whole and as listed, checklist lines, attachments, saved
// revisions, notebooks, and the editable content of a note.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "service/JSON.h"
#include "service/SuitePerson.h"
#include "viewkit/NoteShare.h"

using NotePerson = SuitePerson;

// One line of a checklist.
struct NoteItem {
    QString text;
    bool done = false;

    // Each entry ties a JSON key to the member that holds it. The table has to stand below those
    // members, because the initializer of a static member sees only names declared above it.
    static constexpr auto fields = JSON::fields(
        JSON::required("text", &NoteItem::text),
        JSON::required("done", &NoteItem::done));
    // Compares the members one by one, so two lines are equal only with the same text and the same
    // tick. The static `fields` table takes no part.
    friend bool operator==(const NoteItem &, const NoteItem &) = default;
};

struct NoteAttachment {
    QString id;
    QString name;
    QString contentType;
    qint64 size = 0;
    QDateTime uploadedAt;

    // A member added to the struct but left out here still compiles; the table then simply says
    // nothing about it.
    static constexpr auto fields = JSON::fields(
        JSON::required("id", &NoteAttachment::id),
        JSON::required("name", &NoteAttachment::name),
        JSON::required("contentType", &NoteAttachment::contentType),
        JSON::required("size", &NoteAttachment::size),
        JSON::required("uploadedAt", &NoteAttachment::uploadedAt));
    friend bool operator==(const NoteAttachment &, const NoteAttachment &) = default;
};

// A note as the note list shows it.
struct NoteSummary {
    // The notebook a note lies in.
    struct Book {
        // Only what a note needs to name its notebook; owner, access and shares are in `Notebook`.
        QString id;
        QString name;
        QString color;

        static constexpr auto fields = JSON::fields(
            JSON::required("id", &Book::id),
            JSON::required("name", &Book::name),
            JSON::required("color", &Book::color));
        friend bool operator==(const Book &, const Book &) = default;
    };
    // The tick counts of a checklist.
    struct Checklist {
        qint64 done = 0;
        qint64 total = 0;

        static constexpr auto fields = JSON::fields(
            JSON::required("done", &Checklist::done),
            JSON::required("total", &Checklist::total));
        friend bool operator==(const Checklist &, const Checklist &) = default;
    };

    QString id;
    QString kind;  // "text" or "checklist"
    QString title;
    QString preview;
    // Empty when the note carries no tick counts, which is not the same as a checklist with 0 of
    // 0.
    std::optional<Checklist> checklist;
    qint64 attachmentCount = 0;
    std::optional<QString> color;
    QStringList tags;
    bool pinned = false;
    bool archived = false;
    // This time and the two below can each be missing on their own. Nothing in the type ties
    // `purgeAt` to `trashedAt`, so test each one before reading it.
    std::optional<QDateTime> trashedAt;
    std::optional<QDateTime> purgeAt;
    std::optional<QDateTime> reminderAt;
    std::optional<Book> notebook;
    NotePerson owner;
    QString access;  // "owner", "edit" or "view"
    bool shared = false;
    QDateTime updatedAt;

    // Follows one rule: a `std::optional` member is listed with `JSON::optional`, a plain member
    // with `JSON::required`. Keep the two in step when a member changes its type.
    static constexpr auto fields = JSON::fields(
        JSON::required("id", &NoteSummary::id),
        JSON::required("kind", &NoteSummary::kind),
        JSON::required("title", &NoteSummary::title),
        JSON::required("preview", &NoteSummary::preview),
        JSON::optional("checklist", &NoteSummary::checklist),
        JSON::required("attachmentCount", &NoteSummary::attachmentCount),
        JSON::optional("color", &NoteSummary::color),
        JSON::required("tags", &NoteSummary::tags),
        JSON::required("pinned", &NoteSummary::pinned),
        JSON::required("archived", &NoteSummary::archived),
        JSON::optional("trashedAt", &NoteSummary::trashedAt),
        JSON::optional("purgeAt", &NoteSummary::purgeAt),
        JSON::optional("reminderAt", &NoteSummary::reminderAt),
        JSON::optional("notebook", &NoteSummary::notebook),
        JSON::required("owner", &NoteSummary::owner),
        JSON::required("access", &NoteSummary::access),
        JSON::required("shared", &NoteSummary::shared),
        JSON::required("updatedAt", &NoteSummary::updatedAt));
    // Compares `updatedAt` too, so two summaries that differ only in that time are unequal.
    friend bool operator==(const NoteSummary &, const NoteSummary &) = default;
};

// A whole note; `version` is the server's, sent back with every save of the content.
struct Note {
    QString id;
    QString kind;
    QString title;
    QString body;
    QList<NoteItem> items;
    QList<NoteAttachment> attachments;
    std::optional<QString> color;
    QStringList tags;
    bool pinned = false;
    bool archived = false;
    std::optional<QDateTime> trashedAt;
    std::optional<QDateTime> purgeAt;
    std::optional<QDateTime> reminderAt;
    // Reuses the summary's short record, so a whole note and its list entry name their notebook
    // with the same three values.
    std::optional<NoteSummary::Book> notebook;
    NotePerson owner;
    QString access;
    bool shared = false;
    QList<NoteShare> shares;
    std::optional<QString> publicPath;  // while a public link is on
    qint64 version = 0;
    QDateTime updatedAt;

    // Carries body, items, attachments, shares, public path and version, where the table of
    // `NoteSummary` has the preview, the tick counts and the attachment count. The other keys
    // stand in both tables, so a change to one of them has to be made twice.
    static constexpr auto fields = JSON::fields(
        JSON::required("id", &Note::id),
        JSON::required("kind", &Note::kind),
        JSON::required("title", &Note::title),
        JSON::required("body", &Note::body),
        JSON::required("items", &Note::items),
        JSON::required("attachments", &Note::attachments),
        JSON::optional("color", &Note::color),
        JSON::required("tags", &Note::tags),
        JSON::required("pinned", &Note::pinned),
        JSON::required("archived", &Note::archived),
        JSON::optional("trashedAt", &Note::trashedAt),
        JSON::optional("purgeAt", &Note::purgeAt),
        JSON::optional("reminderAt", &Note::reminderAt),
        JSON::optional("notebook", &Note::notebook),
        JSON::required("owner", &Note::owner),
        JSON::required("access", &Note::access),
        JSON::required("shared", &Note::shared),
        JSON::required("shares", &Note::shares),
        JSON::optional("publicPath", &Note::publicPath),
        JSON::required("version", &Note::version),
        JSON::required("updatedAt", &Note::updatedAt));
    // Covers `version` and `updatedAt` as well. To compare only title, body and items, use
    // `NoteContent::of` on both sides.
    friend bool operator==(const Note &, const Note &) = default;
};

// A saved version of a note.
struct NoteRevision {
    QString id;
    QDateTime savedAt;
    NotePerson savedBy;
    QString title;
    QString body;
    // Title, body and items are the same three parts as in `NoteContent`; a revision carries no
    // colour, tags or reminder.
    QList<NoteItem> items;

    static constexpr auto fields = JSON::fields(
        JSON::required("id", &NoteRevision::id),
        JSON::required("savedAt", &NoteRevision::savedAt),
        JSON::required("savedBy", &NoteRevision::savedBy),
        JSON::required("title", &NoteRevision::title),
        JSON::required("body", &NoteRevision::body),
        JSON::required("items", &NoteRevision::items));
    friend bool operator==(const NoteRevision &, const NoteRevision &) = default;
};

struct Notebook {
    QString id;
    QString name;
    QString color;
    NotePerson owner;
    // `NotebookContent` tests this for "owner" and "edit" and words any other value as view only.
    QString access;
    QList<NoteShare> shares;
    qint64 noteCount = 0;

    static constexpr auto fields = JSON::fields(
        JSON::required("id", &Notebook::id),
        JSON::required("name", &Notebook::name),
        JSON::required("color", &Notebook::color),
        JSON::required("owner", &Notebook::owner),
        JSON::required("access", &Notebook::access),
        JSON::required("shares", &Notebook::shares),
        JSON::required("noteCount", &Notebook::noteCount));
    friend bool operator==(const Notebook &, const Notebook &) = default;
};

// What the editor changes and the autosave sends.
struct NoteContent {
    QString title;
    QString body;
    QList<NoteItem> items;

    static constexpr auto fields = JSON::fields(
        JSON::required("title", &NoteContent::title),
        JSON::required("body", &NoteContent::body),
        JSON::required("items", &NoteContent::items));
    // Two contents are equal when title, body and the items in their order match; version and
    // times play no part.
    friend bool operator==(const NoteContent &, const NoteContent &) = default;

    // Fills the members by position, so the order here must match their declaration: title and
    // body are both `QString`, and swapping them would compile and mix them up. The result is a
    // copy that later changes to `note` do not reach.
    static NoteContent of(const Note &note) { return {note.title, note.body, note.items}; }
};
