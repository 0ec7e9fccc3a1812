// Markdown and plain-text export of a text document.
#include "writer/WriterExport.h"

#include <QMessageBox>

#include "service/Logic.h"
#include "viewkit/SuiteFiles.h"
#include "writer/Writer.h"

namespace WriterExport {

QString proposedName(const QString &title, const QString &extension)
{
    return Writer::fileName(title) + u'.' + extension;
}

std::optional<QString> content(const QString &extension, const QString &title, const QList<WriterBlock> &blocks,
                               Logic &logic)
{
    // The comparison is exact, so "MD" would give plain text.
    if (extension == u"md")
        return Writer::markdown(title, blocks, logic);
    return Writer::plainText(title, blocks, logic);
}

ActionOutcome save(const QString &extension, const QString &title, const QList<WriterBlock> &blocks,
                   QWidget *parent, Logic &logic)
{
    ActionOutcome outcome;
    // A failed conversion must not pass for an empty document, so nothing is asked or written.
    const std::optional<QString> text = content(extension, title, blocks, logic);
    // Conversion comes before the dialog, so the user is never asked for a place to save a text
    // that does not exist.
    if (!text) {
        outcome.failure = extension == u"md" ? QStringLiteral("The document could not be converted to Markdown.")
                                             : QStringLiteral("The document could not be converted to plain text.");
        return outcome;
    }
    const std::optional<QString> target = SuiteFiles::saveLocation(proposedName(title, extension), parent);
    // Cancelling returns the untouched outcome, with neither done nor a failure set, so run shows
    // no alert.
    if (!target)
        return outcome;
    try {
        SuiteFiles::writeFile(*target, text->toUtf8());
        // Reached only when writeFile did not throw; an exception goes to the handler instead and
        // done stays unset.
        outcome.done = true;
    } catch (const std::exception &error) {
        ActionOutcomes::fail(outcome, error);
    }
    return outcome;
}

ActionOutcome save(const QString &extension, const QString &title, const QList<WriterBlock> &blocks, QWidget *parent)
{
    return save(extension, title, blocks, parent, Logic::shared());
}

ActionOutcome run(const QString &extension, const QString &title, const QList<WriterBlock> &blocks,
                  QWidget *parent, Logic &logic)
{
    ActionOutcome outcome = save(extension, title, blocks, parent, logic);
    // The returned box is not needed here: it shows itself and goes away by itself, and the
    // outcome is returned while it may still be open.
    alert(outcome, parent);
    return outcome;
}

ActionOutcome run(const QString &extension, const QString &title, const QList<WriterBlock> &blocks, QWidget *parent)
{
    return run(extension, title, blocks, parent, Logic::shared());
}

QMessageBox *alert(const ActionOutcome &outcome, QWidget *parent)
{
    // Success and cancelling both end here, as neither carries a failure.
    if (!outcome.failure)
        return nullptr;
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Export"), *outcome.failure, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // open() returns at once instead of waiting for an answer. The box must therefore live on the
    // heap and delete itself on closing, and a caller must not keep the pointer beyond that.
    box->open();
    return box;
}

} // namespace WriterExport
