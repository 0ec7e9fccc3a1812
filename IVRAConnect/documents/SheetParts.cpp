/*
 * Supplies small pieces for sheets that work on documents: the open folder's name, the visibility
 * choices and an upload bar. The functions keep no state beyond one constant list.
 */
#include "documents/SheetParts.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "documents/DocumentsStore.h"
#include "viewkit/Theme.h"

namespace SheetParts {

QString openFolderName(const DocumentsStore &store)
{
    if (store.contents() && store.contents()->folder)
        return store.contents()->folder->name;
    return QStringLiteral("All files");
}

// The list is built once and returned by reference, so it outlives its callers. Its first entry
// doubles as the picker's fallback.
const QList<Visibility> &visibilities()
{
    static const QList<Visibility> all {
        {QStringLiteral("Everyone with Documents"), QStringLiteral("organization")},
        {QStringLiteral("Only me and people I share with"), QStringLiteral("private")},
    };
    return all;
}

QComboBox *visibilityPicker(const QString &value, QWidget *parent)
{
    auto *picker = new QComboBox(parent);
    picker->setObjectName(QStringLiteral("visibility"));
    for (const Visibility &choice : visibilities())
        picker->addItem(choice.label, choice.value);
    // findData() gives -1 for an unknown value, which qMax turns into index 0, "organization".
    picker->setCurrentIndex(qMax(0, picker->findData(value)));
    return picker;
}

QProgressBar *uploadProgress(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(QStringLiteral("progress"));
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    bar->setRange(0, 0);
    bar->hide();
    return bar;
}

void showProgress(QProgressBar *bar, qint64 sent, qint64 total)
{
    // Per mille keeps files past 2 GB inside the bar's int range.
    if (total > 0) {
        // With 2,500,000 of 10,000,000 bytes sent the value is 250. A count above the total stops
        // at 1000.
        bar->setRange(0, 1000);
        bar->setValue(int(qBound(qint64(0), sent * 1000 / total, qint64(1000))));
    } else {
        // An equal minimum and maximum makes Qt show a busy bar, used while the total is unknown.
        bar->setRange(0, 0);
    }
    bar->show();
}

} // namespace SheetParts
