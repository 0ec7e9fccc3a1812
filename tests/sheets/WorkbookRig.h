// A workbook store over the bundled engine, a fake server and hand-moved timers, with builders
// for the workbooks and change sets the server sends.
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrlQuery>
#include <functional>
#include <memory>

#include "service/APIClient.h"
#include "service/JSON.h"
#include "service/Logic.h"
#include "sheets/SheetWorkbook.h"
#include "support/FakeTransport.h"
#include "support/ManualTimers.h"

namespace SheetTests {

// The two sheets of the test workbooks.
inline const QString s1 = QStringLiteral("s1");
inline const QString s2 = QStringLiteral("s2");

// The metadata step of the newest undo entry, if it is one.
inline const UndoEntry::Meta *lastMeta(const SheetWorkbook &book)
{
    return book.undoStack().isEmpty() ? nullptr : std::get_if<UndoEntry::Meta>(&book.undoStack().last().step);
}

inline SheetMeta sheetMeta(const QString &id, const QString &name)
{
    SheetMeta sheet;
    sheet.id = id;
    sheet.name = name;
    return sheet;
}

// "w1" at revision 5 with the sheets Budget (s1) and Lists (s2).
inline WorkbookDTO workbook(const QList<SheetCellDTO> &cells = {}, const QString &access = QStringLiteral("owner"))
{
    WorkbookDTO dto;
    dto.workbook.id = QStringLiteral("w1");
    dto.workbook.name = QStringLiteral("Plan");
    dto.workbook.owner = {QStringLiteral("u1"), QStringLiteral("Asha")};
    dto.workbook.access = access;
    dto.workbook.sheetCount = 2;
    dto.workbook.updatedAt = QStringLiteral("2024-01-01T00:00:00Z");
    dto.workbook.revision = 5;
    dto.workbook.sheets = {sheetMeta(QStringLiteral("s1"), QStringLiteral("Budget")),
                           sheetMeta(QStringLiteral("s2"), QStringLiteral("Lists"))};
    dto.cells = cells;
    return dto;
}

inline SheetCellDTO cellDTO(const QString &sheet, qint64 row, qint64 col, const QString &input,
                            std::optional<QString> note = std::nullopt)
{
    return {sheet, row, col, input, std::nullopt, std::move(note), std::nullopt};
}

template <typename T>
QByteArray jsonText(const T &record)
{
    const QJsonValue value = JSON::write(record);
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

inline SheetSyncDTO syncDTO(qint64 revision, const QList<SheetCellDTO> &remote = {}, bool reload = false)
{
    SheetSyncDTO dto;
    dto.revision = revision;
    dto.name = QStringLiteral("Plan");
    dto.sheets = workbook().workbook.sheets;
    dto.remote = remote;
    dto.reload = reload;
    return dto;
}

inline HTTPReply syncReply(const SheetSyncDTO &dto)
{
    return FakeTransport::data(jsonText(dto));
}

inline HTTPReply workbookReply(const WorkbookDTO &dto)
{
    return FakeTransport::data(jsonText(dto));
}

// {"error": {"code", "message", "details": [{"path", "message"}]}} with the given status.
inline HTTPReply failure(int status, const QString &message, const QStringList &paths = {})
{
    QJsonArray details;
    for (const QString &path : paths)
        details.append(QJsonObject {{"path", path}, {"message", "changed"}});
    const QJsonObject error {{"code", "E"}, {"message", message}, {"details", details}};
    return FakeTransport::reply(status, QJsonDocument(QJsonObject {{"error", error}}).toJson(QJsonDocument::Compact));
}

inline bool isSave(const HTTPRequest &request)
{
    return request.method == "POST" && request.url.path().endsWith(QStringLiteral("/cells"));
}
inline bool isPull(const HTTPRequest &request)
{
    return request.method == "GET" && request.url.path().endsWith(QStringLiteral("/changes"));
}
inline bool isLoad(const HTTPRequest &request)
{
    return request.method == "GET" && request.url.path().endsWith(QStringLiteral("/sheets/workbooks/w1"));
}
inline qint64 since(const HTTPRequest &request)
{
    if (isSave(request))
        return JSON::parse(*request.body).toObject().value("since").toInteger();
    return QUrlQuery(request.url).queryItemValue(QStringLiteral("since")).toLongLong();
}
inline QJsonArray savedChanges(const HTTPRequest &request)
{
    return JSON::parse(*request.body).toObject().value("changes").toArray();
}

struct WorkbookRig {
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    APIClient api {QUrl(QStringLiteral("https://api.test/api/v1")), transport};
    ManualTimers timers;
    std::unique_ptr<SheetWorkbook> book;

    explicit WorkbookRig(const WorkbookDTO &dto = workbook())
    {
        book = std::make_unique<SheetWorkbook>(api, dto, Logic::shared(), JSONValue(), &timers);
    }

    // ---- Sheets, structure, undo, merges and import ----
    // Over another engine host (one that answers some operations its own way).
    WorkbookRig(const WorkbookDTO &dto, Logic &logic)
    {
        book = std::make_unique<SheetWorkbook>(api, dto, logic, JSONValue(), &timers);
    }
    // Requests still on their way end while the store is there, so that no coroutine outlives
    // the test waiting for its reply; the test's own server may be gone, so none asks it. Then
    // the conversations still queued find the store gone and end.
    ~WorkbookRig()
    {
        transport->handler = {};
        transport->settle();
        book.reset();
        transport->settle();
    }
    WorkbookRig(const WorkbookRig &) = delete;
    WorkbookRig &operator=(const WorkbookRig &) = delete;
    // The requests sent whose method is `method` and whose path ends with `suffix`.
    QList<HTTPRequest> sent(const QByteArray &method, const QString &suffix) const
    {
        QList<HTTPRequest> found;
        for (const HTTPRequest &request : transport->requests)
            if (request.method == method && request.url.path().endsWith(suffix))
                found.append(request);
        return found;
    }

    // One typed value in the active sheet, recorded like a user's edit.
    void type(qint64 row, qint64 col, const QString &input, const QString &sheet = QStringLiteral("s1"))
    {
        book->write({SheetEdit {row, col, input, std::nullopt, std::nullopt}}, sheet, true);
    }

    QList<HTTPRequest> saves() const
    {
        QList<HTTPRequest> found;
        for (const HTTPRequest &request : transport->requests)
            if (isSave(request))
                found.append(request);
        return found;
    }
};

// ---- Commands on the selection ----

// A format written as JSON text with single quotes: format("{'bold':true}").
inline SheetFormat format(const char *json)
{
    return JSON::decode<SheetFormat>(QByteArray(json).replace('\'', '"'));
}

inline SheetCellDTO formattedDTO(const QString &sheet, qint64 row, qint64 col, const QString &input,
                                 const SheetFormat &format)
{
    return {sheet, row, col, input, format, std::nullopt, std::nullopt};
}

// Selects r1:c1 to r2:c2 with the active cell at the far corner.
inline void select(SheetWorkbook &book, qint64 r1, qint64 c1, qint64 r2, qint64 c2)
{
    book.setAnchor({r1, c1});
    book.setRawActive({r2, c2});
}

// The stored format of a cell of "s1"; none for an absent cell or one without format.
inline std::optional<SheetFormat> formatAt(const SheetWorkbook &book, qint64 row, qint64 col)
{
    const std::optional<SheetCell> cell = book.cell(QStringLiteral("s1"), row, col);
    return cell ? cell->format : std::nullopt;
}

inline QString inputAt(const SheetWorkbook &book, qint64 row, qint64 col)
{
    const std::optional<SheetCell> cell = book.cell(QStringLiteral("s1"), row, col);
    return cell ? cell->input : QString();
}

// The cells of the newest undo step, when it is a cell write.
inline const UndoEntry::Cells *lastCells(const SheetWorkbook &book)
{
    return book.undoStack().isEmpty() ? nullptr : std::get_if<UndoEntry::Cells>(&book.undoStack().last().step);
}
// ---- end of the commands on the selection ----

} // namespace SheetTests
