// WriterExport: a text document saved as a Markdown ("md") or plain-text ("txt") file where the
// user chooses, written whole or not at all.
#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "viewkit/ActionOutcome.h"
#include "writer/WriterRecords.h"

class Logic;
class QMessageBox;
class QWidget;

namespace WriterExport {

// The file name proposed for the export: the title made a file name, a full stop, the extension.
QString proposedName(const QString &title, const QString &extension);

// The file's text: Markdown for "md", plain text for any other extension; none when the logic
// script cannot write it.
std::optional<QString> content(const QString &extension, const QString &title, const QList<WriterBlock> &blocks,
                               Logic &logic);

// Converts the document, asks where to save it (SuiteFiles' dialog) and writes it as UTF-8 in one
// step. Cancelling is neither done nor failed and writes nothing; a conversion that fails asks
// nothing and writes nothing; both failures come back with their text.
ActionOutcome save(const QString &extension, const QString &title, const QList<WriterBlock> &blocks,
                   QWidget *parent, Logic &logic);
ActionOutcome save(const QString &extension, const QString &title, const QList<WriterBlock> &blocks,
                   QWidget *parent = nullptr);

// save(), then an alert, window-modal on `parent`, when it failed. The outcome is save()'s.
ActionOutcome run(const QString &extension, const QString &title, const QList<WriterBlock> &blocks,
                  QWidget *parent, Logic &logic);
ActionOutcome run(const QString &extension, const QString &title, const QList<WriterBlock> &blocks,
                  QWidget *parent = nullptr);

// The alert for a failed export, opened window-modal on `parent` and deleted when closed; none
// when the outcome holds no failure.
QMessageBox *alert(const ActionOutcome &outcome, QWidget *parent);

} // namespace WriterExport
