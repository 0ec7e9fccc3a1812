// Values the notebook tests carry in QVariants: data tables and signal spies.
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <optional>

#include "notebook/NoteRecords.h"
#include "service/HTTPTransport.h"

Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(QList<NoteItem>)
Q_DECLARE_METATYPE(HTTPReply)
