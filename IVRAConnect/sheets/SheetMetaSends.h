// SheetMetaSends: the metadata patches applied locally whose PATCH has not been answered yet.
// A pull shows them over the server's sheets until they are sent; one that cannot be sent is
// undone field by field, and a later patch of the same field inherits its restoring value.
#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "sheets/SheetMeta.h"
#include "sheets/SheetPatch.h"

class SheetMetaSends {
public:
    // Notes a patch just applied; `before` restores the fields it sets. Gives the ticket.
    quint64 add(const QString &sheetId, const MetaPatch &after, const MetaPatch &before);
    // The server has the patch.
    void sent(quint64 ticket);
    // The patch did not reach the server: the patch that undoes it locally, holding only the
    // fields no later unsent patch sets (those take over its restoring values).
    MetaPatch failed(quint64 ticket);
    // The server's sheets with every unsent patch applied over them, in the order they were made.
    QList<SheetMeta> over(QList<SheetMeta> sheets) const;
    bool isEmpty() const { return m_sends.isEmpty(); }

private:
    struct Send {
        quint64 ticket = 0;
        QString sheetId;
        MetaPatch after;
        MetaPatch before;
    };

    QList<Send> m_sends;
    quint64 m_last = 0;
};
