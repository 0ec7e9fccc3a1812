// The documents app's records: folders, stored documents with their people and numbered versions,
// and the listing of a folder or a search.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "service/JSON.h"
#include "service/SuitePerson.h"

struct DocFolder {
    QString id;
    QString name;
    std::optional<QString> parentId;  // none at the top level
    bool canManage = false;

    static constexpr auto fields = JSON::fields(
        JSON::required("id", &DocFolder::id),
        JSON::required("name", &DocFolder::name),
        JSON::optional("parentId", &DocFolder::parentId),
        JSON::required("canManage", &DocFolder::canManage));
    friend bool operator==(const DocFolder &, const DocFolder &) = default;
};

struct DocVersion {
    qint64 number = 0;
    qint64 size = 0;
    QString contentType;
    QString uploadedBy;  // a display name, shown as it is
    QDateTime uploadedAt;

    static constexpr auto fields = JSON::fields(
        JSON::required("number", &DocVersion::number),
        JSON::required("size", &DocVersion::size),
        JSON::required("contentType", &DocVersion::contentType),
        JSON::required("uploadedBy", &DocVersion::uploadedBy),
        JSON::required("uploadedAt", &DocVersion::uploadedAt));
    friend bool operator==(const DocVersion &, const DocVersion &) = default;
};

struct DocFile {
    using Person = SuitePerson;

    QString id;
    QString name;
    std::optional<QString> folderId;  // none at the top level
    QString visibility;               // "private" or "organization"
    QList<Person> sharedWith;
    Person owner;
    QList<DocVersion> versions;  // in the server's order; screens show the last first
    QDateTime updatedAt;
    bool canManage = false;

    static constexpr auto fields = JSON::fields(
        JSON::required("id", &DocFile::id),
        JSON::required("name", &DocFile::name),
        JSON::optional("folderId", &DocFile::folderId),
        JSON::required("visibility", &DocFile::visibility),
        JSON::required("sharedWith", &DocFile::sharedWith),
        JSON::required("owner", &DocFile::owner),
        JSON::required("versions", &DocFile::versions),
        JSON::required("updatedAt", &DocFile::updatedAt),
        JSON::required("canManage", &DocFile::canManage));
    friend bool operator==(const DocFile &, const DocFile &) = default;
};

struct FolderContents {
    std::optional<DocFolder> folder;  // none at the top level
    QList<DocFolder> path;            // from the top level down to `folder`
    QList<DocFolder> folders;
    QList<DocFile> documents;

    static constexpr auto fields = JSON::fields(
        JSON::optional("folder", &FolderContents::folder),
        JSON::required("path", &FolderContents::path),
        JSON::required("folders", &FolderContents::folders),
        JSON::required("documents", &FolderContents::documents));
};
