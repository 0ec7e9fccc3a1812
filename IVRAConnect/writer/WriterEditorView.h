// WriterEditorView: the editing surface of one open text document: the formatting toolbar, the
// hint and upload error lines, the link form while one is open, and the lazily built list of the
// document's blocks with a comment bubble beside each. It shows what the editing model holds and
// hands every change to it; it also uploads the images the user inserts.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "writer/WriterRecords.h"

class ErrorText;
class ProgressSpinner;
class QAbstractButton;
class QLabel;
class QLineEdit;
class WriterEditorList;
class WriterEditorModel;
class WriterImages;

class WriterEditorView : public QWidget {
    Q_OBJECT

public:
    WriterEditorView(WriterEditorModel *model, WriterImages *images, QWidget *parent = nullptr);
    ~WriterEditorView() override;

    // Open comments per block id; blocks without any are absent.
    void setCounts(const QHash<QString, int> &counts);

    bool isUploading() const { return m_uploading; }
    const std::optional<QString> &uploadProblem() const { return m_uploadProblem; }
    WriterEditorList *list() const { return m_list; }

    // The image tool: asks for a PNG, JPEG or WebP file, uploads it and inserts it behind the
    // block that holds the caret when the reply arrives.
    QCoro::Task<> pickImage();

    // "Shortcuts: Ctrl B bold, …": the toolbar's accessible description.
    static QString shortcutsHint();

Q_SIGNALS:
    void commentRequested(const QString &blockId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildToolbar();
    QAbstractButton *addTool(QWidget *bar, const QString &label, const QString &name, const QString &help);
    void addTypeTools(QWidget *bar);
    QWidget *buildLinkForm();
    void showActiveType();
    void showHint();
    void showLink();
    void showLinkError();
    void setUploading(bool uploading);
    void setUploadProblem(const std::optional<QString> &problem);
    void insertDivider();
    std::optional<QString> anchorId() const;

    QPointer<WriterEditorModel> m_model;
    QPointer<WriterImages> m_images;
    bool m_uploading = false;
    std::optional<QString> m_uploadProblem;

    QList<std::pair<WriterTextType, QAbstractButton *>> m_typeTools;
    QAbstractButton *m_imageTool = nullptr;
    ProgressSpinner *m_spinner = nullptr;
    QLabel *m_hint = nullptr;
    ErrorText *m_uploadError = nullptr;
    QWidget *m_linkForm = nullptr;
    QLineEdit *m_linkField = nullptr;
    ErrorText *m_linkError = nullptr;
    QLabel *m_linkCaption = nullptr;
    WriterEditorList *m_list = nullptr;
};
