// SheetParts: what the documents sheets share: the headline over the open folder, the button row,
// the visibility choices and the progress line of an upload.
#pragma once

#include <QList>
#include <QString>

class DocumentsStore;
class QComboBox;
class QDialog;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace SheetParts {

// The open folder's name, or "All files" at the top and before the first listing.
QString openFolderName(const DocumentsStore &store);

struct Visibility {
    QString label;
    QString value;
};
// "Everyone with Documents" ("organization"), then "Only me and people I share with" ("private").
const QList<Visibility> &visibilities();
// A picker of the visibilities, the wire value as each item's data, set to `value`.
QComboBox *visibilityPicker(const QString &value, QWidget *parent);

// A thin bar of bytes sent, hidden until an upload reports.
QProgressBar *uploadProgress(QWidget *parent);
void showProgress(QProgressBar *bar, qint64 sent, qint64 total);

} // namespace SheetParts
