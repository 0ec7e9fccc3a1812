// SheetFilesPanel: moves data between the open workbook and local files: the active sheet's CSV
// out and in, the whole workbook as an .xlsx file out, and an .xlsx file's sheets in as new
// sheets. Every outcome shows in the panel; its operations never fail towards their caller.
#pragma once

#include <QCoroTask>
#include <QUrl>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;
class ErrorText;
class ProgressSpinner;
class SheetWorkbook;

class SheetFilesPanel : public QWidget {
    Q_OBJECT

public:
    // The largest CSV file offered for import, in bytes.
    static constexpr qint64 csvLimit = 5 * 1024 * 1024;

    // `model` outlives the panel.
    explicit SheetFilesPanel(SheetWorkbook &model, QWidget *parent = nullptr);

    // The CSV file chosen for import.
    const std::optional<QUrl> &file() const { return m_file; }
    const std::optional<QString> &csvProblem() const { return m_csvProblem; }
    const std::optional<QString> &importProblem() const { return m_importProblem; }
    const std::optional<QString> &xlsxMessage() const { return m_xlsxMessage; }
    const std::optional<QString> &xlsxProblem() const { return m_xlsxProblem; }
    // An XLSX import is running.
    bool busy() const { return m_busy; }

    // Asks for a CSV file; a cancelled pick leaves none chosen.
    void chooseCsv();
    QCoro::Task<> exportCsv();
    QCoro::Task<> importCsv(QUrl url);
    QCoro::Task<> downloadXlsx();
    QCoro::Task<> uploadXlsx();

    // "Imported <count> cells into <sheet name>. …" in the user's digit grouping.
    static QString importNotice(qint64 cells, const QString &sheetName);
    // The name offered for the workbook's .xlsx file.
    static QString xlsxName(const QString &workbookName);
    // The last component of the name the server proposes for a CSV file.
    static QString csvName(const QString &proposed);
    // Whether the file's size can be read and passes `csvLimit`.
    static bool tooLarge(const QUrl &file);
    static const QString &unsavedExportText();
    static const QString &unsavedImportText();
    static const QString &unsavedXlsxText();

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *exportSection();
    QWidget *importSection();
    QWidget *xlsxSection();
    QWidget *doneRow(QWidget *parent);
    // Titles, access and every field as they are now.
    void refresh();
    // The Import button or the size message for the chosen file.
    void showChosen();
    // Asks where to save `bytes`, proposing `name`, and writes them there; the text of a failed
    // write. Cancelling is no failure.
    std::optional<QString> saveAs(const QString &name, const QByteArray &bytes);
    void paintDoneSymbol();

    SheetWorkbook &m_model;
    std::optional<QUrl> m_file;
    std::optional<QString> m_csvProblem;
    std::optional<QString> m_importProblem;
    std::optional<QString> m_xlsxMessage;
    std::optional<QString> m_xlsxProblem;
    bool m_busy = false;

    QLabel *m_exportTitle = nullptr;
    QPushButton *m_downloadCsv = nullptr;
    ErrorText *m_csvProblemText = nullptr;
    QWidget *m_importSection = nullptr;
    QLabel *m_importTitle = nullptr;
    QLabel *m_fileName = nullptr;
    QVBoxLayout *m_chosenSlot = nullptr;
    QWidget *m_chosen = nullptr;          // the Import button or the size message
    QString m_chosenKey;                  // what `m_chosen` was built for
    ErrorText *m_importProblemText = nullptr;
    QPushButton *m_downloadXlsx = nullptr;
    QPushButton *m_importXlsx = nullptr;
    ProgressSpinner *m_spinner = nullptr;
    QWidget *m_doneRow = nullptr;
    QLabel *m_doneSymbol = nullptr;
    QLabel *m_doneText = nullptr;
    ErrorText *m_xlsxProblemText = nullptr;
};
