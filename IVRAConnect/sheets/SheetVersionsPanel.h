// SheetVersionsPanel: the saved versions of the open workbook, a form that saves the workbook as a
// new version and a restore button per version. The store sends every pending edit first and
// says when some are still unsaved; the panel then says so and stops.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

#include "sheets/SheetMeta.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class ErrorText;
class SheetWorkbook;

class SheetVersionsPanel : public QWidget {
    Q_OBJECT

public:
    // How many versions the server keeps.
    static constexpr int kept = 30;

    // `model` outlives the panel. Starts loading the list.
    explicit SheetVersionsPanel(SheetWorkbook &model, QWidget *parent = nullptr);

    // None until the first answer.
    const std::optional<QList<SheetVersionDTO>> &versions() const { return m_versions; }
    const std::optional<QString> &problem() const { return m_problem; }
    const std::optional<QString> &done() const { return m_done; }
    bool busy() const { return m_busy; }

    QCoro::Task<> load();
    // Saves the workbook as a version named as typed.
    QCoro::Task<> save();
    QCoro::Task<> restore(QString versionId);

    // A row's second line: "<date> by <author> · <count> cells".
    static QString detail(const SheetVersionDTO &version);
    static const QString &unsavedSaveText();
    static const QString &unsavedRestoreText();

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *saveRow();
    QWidget *doneRow();
    QWidget *row(const SheetVersionDTO &version, bool editor);
    void setVersions(const std::optional<QList<SheetVersionDTO>> &versions);
    void setProblem(const std::optional<QString> &problem);
    void setDone(const std::optional<QString> &done);
    void setBusy(bool busy);
    // The list part: the rows, the empty state, the loading line or nothing.
    void showList();
    void showAccess();
    void paintDoneSymbol();

    SheetWorkbook &m_model;
    std::optional<QList<SheetVersionDTO>> m_versions;
    std::optional<QString> m_problem;
    std::optional<QString> m_done;
    bool m_busy = false;

    QWidget *m_saveRow = nullptr;
    QLineEdit *m_label = nullptr;
    QPushButton *m_saveButton = nullptr;
    QWidget *m_doneRow = nullptr;
    QLabel *m_doneSymbol = nullptr;
    QLabel *m_doneText = nullptr;
    ErrorText *m_problemText = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listColumn = nullptr;
};
