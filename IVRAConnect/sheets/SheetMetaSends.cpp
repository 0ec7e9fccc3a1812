/*
 * Keeps a queue of local metadata patches, each with its ticket, its sheet and the patch that
 * restores what it replaced. A ticket from `add` later ends in `sent`, which just drops the entry,
 * or in `failed`, which drops it and builds an undo patch. While building it, `failed` rewrites
 * the `before` patches still queued, so a restoring value moves on to a later patch instead of
 * being lost.
 */
#include "sheets/SheetMetaSends.h"

#include <algorithm>

namespace {

// A field the failed patch set: the first later patch that sets it too takes its restoring
// value, and the field leaves the undo. Otherwise the undo keeps it.
template <typename T>
void handOn(std::optional<T> MetaPatch::*field, const MetaPatch &failedAfter, MetaPatch &undo,
            const QList<MetaPatch *> &laterAfter, const QList<MetaPatch *> &laterBefore)
{
    // Example: frozenRows goes 0 to 1 (ticket 1), then 1 to 2 (ticket 2). If ticket 1 fails,
    // ticket 2's `before` changes from 1 to 0 and the undo drops the field, so the sheet keeps 2;
    // if ticket 2 fails as well, it returns to 0.
    if (!(failedAfter.*field))
        return;
    for (qsizetype i = 0; i < laterAfter.size(); ++i) {
        if (laterAfter[i]->*field) {
            laterBefore[i]->*field = undo.*field;
            undo.*field = std::nullopt;
            return;
        }
    }
}

// The same for the size maps, key by key.
void handOnSizes(std::optional<SheetMap<qint64>> MetaPatch::*field, const MetaPatch &failedAfter, MetaPatch &undo,
                 const QList<MetaPatch *> &laterAfter, const QList<MetaPatch *> &laterBefore)
{
    if (!(failedAfter.*field) || !(undo.*field))
        return;
    SheetMap<qint64> &restoring = *(undo.*field);
    // Two patches may set different columns, so each key looks for its own heir; a key that no
    // later patch sets stays in the undo.
    for (const QString &key : (failedAfter.*field)->keys()) {
        for (qsizetype i = 0; i < laterAfter.size(); ++i) {
            const std::optional<SheetMap<qint64>> &later = laterAfter[i]->*field;
            if (later && later->contains(key)) {
                std::optional<SheetMap<qint64>> &inherits = laterBefore[i]->*field;
                if (!inherits)
                    inherits.emplace();
                inherits->insert(key, restoring.value(key));
                restoring.remove(key);
                break;
            }
        }
    }
    // An emptied map would still count as a set field, so the field itself is cleared.
    if (restoring.isEmpty())
        undo.*field = std::nullopt;
}

} // namespace

quint64 SheetMetaSends::add(const QString &sheetId, const MetaPatch &after, const MetaPatch &before)
{
    // Tickets rise with the list order, which lets the searches above take the first match as the
    // next later patch.
    m_sends.append({++m_last, sheetId, after, before});
    return m_last;
}

void SheetMetaSends::sent(quint64 ticket)
{
    m_sends.removeIf([ticket](const Send &send) { return send.ticket == ticket; });
}

MetaPatch SheetMetaSends::failed(quint64 ticket)
{
    const auto found = std::find_if(m_sends.begin(), m_sends.end(), [ticket](const Send &send) { return send.ticket == ticket; });
    if (found == m_sends.end())
        return {};
    // Copied out first, because erasing ends the iterator and the entry behind it.
    const Send failed = *found;
    m_sends.erase(found);
    QList<MetaPatch *> laterAfter;
    QList<MetaPatch *> laterBefore;
    // The pointers lead into `m_sends`, so the list must not grow or shrink until the undo is
    // finished.
    for (Send &send : m_sends) {
        if (send.ticket > ticket && send.sheetId == failed.sheetId) {
            laterAfter.append(&send.after);
            laterBefore.append(&send.before);
        }
    }
    MetaPatch undo = failed.before;
    handOnSizes(&MetaPatch::colWidths, failed.after, undo, laterAfter, laterBefore);
    handOnSizes(&MetaPatch::rowHeights, failed.after, undo, laterAfter, laterBefore);
    handOn(&MetaPatch::hiddenRows, failed.after, undo, laterAfter, laterBefore);
    handOn(&MetaPatch::hiddenCols, failed.after, undo, laterAfter, laterBefore);
    handOn(&MetaPatch::frozenRows, failed.after, undo, laterAfter, laterBefore);
    handOn(&MetaPatch::frozenCols, failed.after, undo, laterAfter, laterBefore);
    handOn(&MetaPatch::merges, failed.after, undo, laterAfter, laterBefore);
    handOn(&MetaPatch::filter, failed.after, undo, laterAfter, laterBefore);
    handOn(&MetaPatch::validations, failed.after, undo, laterAfter, laterBefore);
    handOn(&MetaPatch::conditionalFormats, failed.after, undo, laterAfter, laterBefore);
    return undo;
}

QList<SheetMeta> SheetMetaSends::over(QList<SheetMeta> sheets) const
{
    // List order matters: where two patches set the same field, the later one wins. A patch whose
    // sheet is not in `sheets` changes nothing.
    for (const Send &send : m_sends) {
        for (SheetMeta &sheet : sheets) {
            if (sheet.id == send.sheetId)
                sheet = send.after.applied(sheet);
        }
    }
    return sheets;
}
