// UploadSheet: uploads one local file into the open folder under an optional name and with a
// visibility.
#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QUrl>
#include <optional>

class DocumentsStore;
class ErrorText;
class ProminentButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;

class UploadSheet : public QDialog {
    Q_OBJECT

public:
    UploadSheet(DocumentsStore *store, QUrl file, QWidget *parent = nullptr);

    QString name() const;
    QString visibility() const;
    const std::optional<QString> &problem() const { return m_problem; }
    bool busy() const { return m_busy; }

    // Uploads through the store; on success the sheet closes, on failure it says why and stays.
    void upload();

    static constexpr int sheetWidth = 440;

protected:
    void changeEvent(QEvent *event) override;

private:
    static QCoro::Task<> uploadTask(QPointer<UploadSheet> self, QPointer<DocumentsStore> store, QUrl file,
                                    QString name, QString visibility);
    void showProgress(qint64 sent, qint64 total);
    void refresh();

    QPointer<DocumentsStore> m_store;
    const QUrl m_file;
    std::optional<QString> m_problem;
    bool m_busy = false;

    QLabel *m_headline;
    QLineEdit *m_name;
    QComboBox *m_visibility;
    QProgressBar *m_progress;
    ErrorText *m_problemText;
    ProminentButton *m_upload;
};
