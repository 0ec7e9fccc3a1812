/*
 * Offers one chosen file for upload with an optional name and a visibility, and shows progress and
 * failure in place. upload() marks the sheet busy and starts uploadTask(), which hands the store a
 * progress callback and waits for the outcome. The task holds its own copies of the inputs and
 * only a QPointer to the sheet, so closing the sheet leaves it nothing dangling. refresh() redraws
 * the headline, button and error line from m_busy, m_problem and the store.
 */
#include "documents/UploadSheet.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "viewkit/SheetLayout.h"
#include "documents/DocumentsStore.h"
#include "documents/SheetParts.h"
#include "viewkit/ActionOutcome.h"
#include "viewkit/Buttons.h"
#include "viewkit/ErrorText.h"
#include "viewkit/FailureText.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

UploadSheet::UploadSheet(DocumentsStore *store, QUrl file, QWidget *parent)
    : QDialog(parent), m_store(store), m_file(std::move(file))
{
    setObjectName(QStringLiteral("uploadSheet"));
    setWindowTitle(QStringLiteral("Upload"));
    QVBoxLayout *stack = SheetLayout::stack(this, sheetWidth, 20, 12);

    m_headline = SheetLayout::headline(this);

    auto *fileRow = new QHBoxLayout();
    fileRow->setSpacing(8);
    auto *fileLabel = new QLabel(QStringLiteral("File"), this);
    Shade::set(fileLabel, Shade::secondary);
    auto *fileName = new QLabel(this);
    fileName->setObjectName(QStringLiteral("fileName"));
    // Plain text keeps a file name that contains markup from being rendered as rich text.
    fileName->setTextFormat(Qt::PlainText);
    fileName->setWordWrap(true);
    // A local file shows the last part of its path, any other URL the last part of its own path.
    fileName->setText(m_file.isLocalFile() ? QFileInfo(m_file.toLocalFile()).fileName() : m_file.fileName());
    fileRow->addWidget(fileLabel, 0, Qt::AlignTop);
    fileRow->addWidget(fileName, 1);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setPlaceholderText(QStringLiteral("Name (optional)"));

    auto *visibilityRow = new QFormLayout();
    visibilityRow->setContentsMargins(0, 0, 0, 0);
    visibilityRow->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    m_visibility = SheetParts::visibilityPicker(QStringLiteral("organization"), this);
    visibilityRow->addRow(QStringLiteral("Who can see it"), m_visibility);

    auto *hint = new QLabel(QStringLiteral("PDF, images, documents, spreadsheets, presentations or text, up to 10 MB."),
                            this);
    hint->setWordWrap(true);
    hint->setFont(Theme::font(Theme::TextStyle::caption));
    Shade::set(hint, Shade::secondary);

    m_progress = SheetParts::uploadProgress(this);
    m_problemText = new ErrorText(QString(), this);
    m_problemText->setObjectName(QStringLiteral("problem"));

    m_upload = new ProminentButton(QStringLiteral("Upload"), this);
    m_upload->setObjectName(QStringLiteral("upload"));
    connect(m_upload, &QPushButton::clicked, this, &UploadSheet::upload);

    stack->addWidget(m_headline);
    stack->addLayout(fileRow);
    stack->addWidget(m_name);
    stack->addLayout(visibilityRow);
    stack->addWidget(hint);
    stack->addWidget(m_progress);
    stack->addWidget(m_problemText);
    stack->addLayout(SheetLayout::buttonRow(this, m_upload));

    if (m_store)
        connect(m_store, &DocumentsStore::contentsChanged, this, &UploadSheet::refresh);
    Shade::refresh(this);
    refresh();
}

QString UploadSheet::name() const
{
    return m_name->text();
}

QString UploadSheet::visibility() const
{
    return m_visibility->currentData().toString();
}

void UploadSheet::upload()
{
    // An empty name is let through because it is optional. Only a running upload or a vanished
    // store stops the call.
    if (m_busy || !m_store)
        return;
    // m_busy is set before the task starts, since showProgress() drops reports that arrive while
    // it is false.
    m_busy = true;
    // Back to the busy look, because an earlier failed attempt may have left the bar at a range of
    // 0 to 1000.
    m_progress->setRange(0, 0);
    m_progress->show();
    refresh();
    uploadTask(this, m_store, m_file, name(), visibility());
}

QCoro::Task<> UploadSheet::uploadTask(QPointer<UploadSheet> self, QPointer<DocumentsStore> store, QUrl file,
                                      QString name, QString visibility)
{
    // The callback can fire after the sheet is gone, so it checks its own QPointer on each report.
    DocumentsStore::Progress progress = [self](qint64 sent, qint64 total) {
        if (self)
            self->showProgress(sent, total);
    };
    const ActionOutcome outcome = co_await outcomeOf(store, &DocumentsStore::upload, file, name, visibility, progress);
    if (!self)
        co_return;
    self->m_busy = false;
    if (outcome.done) {
        if (self->isVisible())  // not when the user already closed it
            self->accept();
        co_return;
    }
    // Without a failure text this clears the previous problem, and refresh() then hides the error
    // line.
    self->m_problem = outcome.failure;
    self->m_progress->hide();
    self->refresh();
}

void UploadSheet::showProgress(qint64 sent, qint64 total)
{
    // SheetParts::showProgress() also makes the bar visible, so a report arriving after a failure
    // would bring back the bar that uploadTask() has just hidden.
    if (m_busy)
        SheetParts::showProgress(m_progress, sent, total);
}

void UploadSheet::changeEvent(QEvent *event)
{
    // The base class handles the event first, then the shaded labels are refreshed for the new
    // palette.
    QDialog::changeEvent(event);
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
}

void UploadSheet::refresh()
{
    m_headline->setText(QStringLiteral("Upload to ") + (m_store ? SheetParts::openFolderName(*m_store) : QString()));
    m_upload->setEnabled(!m_busy);
    m_upload->setBusy(m_busy);
    m_problemText->setText(m_problem.value_or(QString()));
    m_problemText->setVisible(m_problem.has_value());
}
