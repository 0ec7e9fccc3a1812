// The word processor's records: a document's blocks and runs, the text types the editor offers,
// and the records in which the server lists, delivers, saves, versions, shares and comments
// documents.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <array>
#include <optional>
#include <utility>

#include "service/JSON.h"
#include "service/SuitePerson.h"

// One stretch of text with the same marks and link. Mark names the program does not know are
// kept as they came.
struct WriterRun {
    QString text;
    QList<QString> marks;  // "bold", "italic", "underline", "strike", or another name from the server
    std::optional<QString> href;

    static constexpr auto fields = JSON::fields(
        JSON::required("text", &WriterRun::text),
        JSON::defaulted("marks", &WriterRun::marks),
        JSON::optional("href", &WriterRun::href));
    friend bool operator==(const WriterRun &, const WriterRun &) = default;
};

// One block of a document. Text blocks hold runs; a divider or an image has none, nor has a code
// block that keeps its text in `text`. Types outside the known ones are kept as they came.
struct WriterBlock {
    QString id;
    QString type;                 // "paragraph", "heading", "bullet", "numbered", "quote", "code", "divider", "image"
    std::optional<int> level;     // heading level
    std::optional<QList<WriterRun>> runs;
    std::optional<QString> text;  // a code block's plain text
    std::optional<QString> imageId;
    std::optional<QString> alt;

    // The runs' texts joined; else a code block's `text`; else empty.
    QString plainText() const;

    static constexpr auto fields = JSON::fields(
        JSON::required("id", &WriterBlock::id),
        JSON::required("type", &WriterBlock::type),
        JSON::optional("level", &WriterBlock::level),
        JSON::optional("runs", &WriterBlock::runs),
        JSON::optional("text", &WriterBlock::text),
        JSON::optional("imageId", &WriterBlock::imageId),
        JSON::optional("alt", &WriterBlock::alt));
    friend bool operator==(const WriterBlock &, const WriterBlock &) = default;
};

// The text types of the editor's type menu, in the menu's order.
enum class WriterTextType { paragraph, h1, h2, h3, bullet, numbered, quote, code };

template <>
struct WireNames<WriterTextType> {
    static constexpr std::array names {
        std::pair {WriterTextType::paragraph, "paragraph"},
        std::pair {WriterTextType::h1, "h1"},
        std::pair {WriterTextType::h2, "h2"},
        std::pair {WriterTextType::h3, "h3"},
        std::pair {WriterTextType::bullet, "bullet"},
        std::pair {WriterTextType::numbered, "numbered"},
        std::pair {WriterTextType::quote, "quote"},
        std::pair {WriterTextType::code, "code"},
    };
};

namespace WriterTextTypes {

// Every type, in the menu's order.
QList<WriterTextType> all();
QString text(WriterTextType type);
// The type of a text; none for a text outside the list.
std::optional<WriterTextType> from(QStringView text);
// The type a block shows in the menu: a heading by its level (none when above 3), none for
// dividers, images and unknown types.
std::optional<WriterTextType> of(const WriterBlock &block);

} // namespace WriterTextTypes

// An entry of the document list.
struct WriterSummary {
    QString id;
    QString title;
    SuitePerson owner;
    QString access;  // "owner", "edit", "comment" or "view": the signed-in user's
    QDateTime updatedAt;
    std::optional<QString> updatedBy;

    static constexpr auto fields = JSON::fields(
        JSON::required("id", &WriterSummary::id),
        JSON::required("title", &WriterSummary::title),
        JSON::required("owner", &WriterSummary::owner),
        JSON::required("access", &WriterSummary::access),
        JSON::required("updatedAt", &WriterSummary::updatedAt),
        JSON::optional("updatedBy", &WriterSummary::updatedBy));
    friend bool operator==(const WriterSummary &, const WriterSummary &) = default;
};

// A colleague who may open a document; `id` is the colleague's user id.
struct WriterShare {
    QString id;
    QString name;
    QString access;

    static constexpr auto fields = JSON::fields(
        JSON::required("id", &WriterShare::id),
        JSON::required("name", &WriterShare::name),
        JSON::required("access", &WriterShare::access));
    friend bool operator==(const WriterShare &, const WriterShare &) = default;
};

// A whole document.
struct WriterDocument {
    QString id;
    QString title;
    SuitePerson owner;
    QString access;
    QDateTime updatedAt;
    std::optional<QString> updatedBy;
    QList<WriterBlock> blocks;
    qint64 version = 0;
    QList<WriterShare> sharedWith;
    std::optional<QString> publicPath;  // the public read-only link, while there is one

    static constexpr auto fields = JSON::fields(
        JSON::required("id", &WriterDocument::id),
        JSON::required("title", &WriterDocument::title),
        JSON::required("owner", &WriterDocument::owner),
        JSON::required("access", &WriterDocument::access),
        JSON::required("updatedAt", &WriterDocument::updatedAt),
        JSON::optional("updatedBy", &WriterDocument::updatedBy),
        JSON::required("blocks", &WriterDocument::blocks),
        JSON::required("version", &WriterDocument::version),
        JSON::required("sharedWith", &WriterDocument::sharedWith),
        JSON::optional("publicPath", &WriterDocument::publicPath));
    friend bool operator==(const WriterDocument &, const WriterDocument &) = default;
};

// The reply to a save.
struct WriterSaved {
    qint64 version = 0;
    QDateTime updatedAt;

    static constexpr auto fields = JSON::fields(
        JSON::required("version", &WriterSaved::version),
        JSON::required("updatedAt", &WriterSaved::updatedAt));
    friend bool operator==(const WriterSaved &, const WriterSaved &) = default;
};

// An entry of a document's version history.
struct WriterVersionSummary {
    QString id;
    QDateTime savedAt;
    QString savedBy;  // a display name
    QString title;
    qint64 words = 0;

    static constexpr auto fields = JSON::fields(
        JSON::required("id", &WriterVersionSummary::id),
        JSON::required("savedAt", &WriterVersionSummary::savedAt),
        JSON::required("savedBy", &WriterVersionSummary::savedBy),
        JSON::required("title", &WriterVersionSummary::title),
        JSON::required("words", &WriterVersionSummary::words));
    friend bool operator==(const WriterVersionSummary &, const WriterVersionSummary &) = default;
};

// A stored version with its blocks.
struct WriterVersion {
    QString id;
    QDateTime savedAt;
    QString savedBy;
    QString title;
    qint64 words = 0;
    QList<WriterBlock> blocks;

    static constexpr auto fields = JSON::fields(
        JSON::required("id", &WriterVersion::id),
        JSON::required("savedAt", &WriterVersion::savedAt),
        JSON::required("savedBy", &WriterVersion::savedBy),
        JSON::required("title", &WriterVersion::title),
        JSON::required("words", &WriterVersion::words),
        JSON::required("blocks", &WriterVersion::blocks));
    friend bool operator==(const WriterVersion &, const WriterVersion &) = default;
};

// A comment on one block.
struct WriterComment {
    QString id;
    QString blockId;
    QString body;
    SuitePerson author;
    QDateTime createdAt;
    bool resolved = false;
    std::optional<QString> resolvedBy;
    std::optional<QDateTime> resolvedAt;

    static constexpr auto fields = JSON::fields(
        JSON::required("id", &WriterComment::id),
        JSON::required("blockId", &WriterComment::blockId),
        JSON::required("body", &WriterComment::body),
        JSON::required("author", &WriterComment::author),
        JSON::required("createdAt", &WriterComment::createdAt),
        JSON::required("resolved", &WriterComment::resolved),
        JSON::optional("resolvedBy", &WriterComment::resolvedBy),
        JSON::optional("resolvedAt", &WriterComment::resolvedAt));
    friend bool operator==(const WriterComment &, const WriterComment &) = default;
};
