// ManageDocument: a document's sheet: its name, visibility and sharing, its versions (a new one
// uploaded, an old one downloaded) and deleting it.
#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <optional>

#include "service/DocumentRecords.h"
#include "service/SuitePerson.h"
#include "viewkit/NoteShare.h"

class AccessSharePicker;
struct ActionOutcome;
class ConfirmingButton;
class DocumentsStore;
class ErrorText;
class ProgressSpinner;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

class ManageDocument : public QDialog {
    Q_OBJECT

public:
    ManageDocument(DocumentsStore *store, DocFile doc, QWidget *parent = nullptr);

    QString name() const;
    QString visibility() const;
    // The ids the document is to be shared with, in ascending order; kept while the document is
    // visible to everyone, and sent all the same.
    QStringList shared() const;
    const std::optional<QString> &problem() const { return m_problem; }
    const std::optional<QString> &message() const { return m_message; }
    // A new version is being uploaded; "Upload new version…" waits for it.
    bool uploading() const { return m_uploading; }
    // Null when the document cannot be managed, or while it is visible to everyone.
    AccessSharePicker *sharePicker() const { return m_picker; }

    // Sends the name, visibility and sharing; the sheet stays open.
    void save();
    // Lets the user choose a file and uploads it as the next version; closes on success.
    void newVersion();
    // Saves one version where the user chooses.
    void downloadVersion(qint64 number);

    // The size, the uploader and the date with the time: "1.5 MB, Ada, Dec 1, 2026 9:30 AM".
    static QString versionDetail(const DocVersion &version);

    static constexpr int sheetWidth = 520;
    static constexpr int formMaxHeight = 260;

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildVersions();
    QWidget *buildForm();
    QWidget *buildActions();
    void setVisibility(int index);
    void makePicker();
    void takeChoices();
    void fitForm();
    void refresh();
    QCoro::Task<> saveSharing(QList<std::pair<QString, QString>> shares);
    static QCoro::Task<> saveSharingOf(QPointer<ManageDocument> self, QList<std::pair<QString, QString>> shares);
    static QCoro::Task<QList<SuitePerson>> colleagues(QPointer<DocumentsStore> store);

    static QCoro::Task<> saveTask(QPointer<ManageDocument> self, QPointer<DocumentsStore> store, QString id,
                                  QString name, QString visibility, QStringList sharedWith);
    static QCoro::Task<> versionTask(QPointer<ManageDocument> self, QPointer<DocumentsStore> store, QString id,
                                     QString name, QString filePath);
    static QCoro::Task<> deleteTask(QPointer<ManageDocument> self, QPointer<DocumentsStore> store, QString id);
    static QCoro::Task<> downloadTask(QPointer<ManageDocument> self, QPointer<DocumentsStore> store, QString id,
                                      qint64 number, QString target);
    void showUpload(qint64 sent, qint64 total);
    // Closes the sheet after a change went through, or shows why it failed.
    void finish(const ActionOutcome &outcome);

    QPointer<DocumentsStore> m_store;
    const DocFile m_doc;
    QMap<QString, NoteShare> m_shared;  // by user id
    std::optional<QString> m_problem;
    std::optional<QString> m_message;
    bool m_uploading = false;
    QSet<qint64> m_downloading;

    QMap<qint64, ProgressSpinner *> m_versionSpinners;
    QLineEdit *m_name = nullptr;
    QComboBox *m_visibility = nullptr;
    QScrollArea *m_formArea = nullptr;
    QWidget *m_sharing = nullptr;
    QVBoxLayout *m_sharingColumn = nullptr;
    AccessSharePicker *m_picker = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_newVersion = nullptr;
    ConfirmingButton *m_delete = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_messageText;
    ErrorText *m_problemText;
};
