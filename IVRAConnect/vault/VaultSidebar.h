// VaultSidebar: the vault's left column: the search, the folder choice, the store's problem, the
// item list and the items that cannot be opened. It shows what its owner tells it and reports
// what the user asks for; the owner keeps the query, the folder and the selection.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class ErrorText;
class QComboBox;
class QLabel;
class QListWidget;
class QVBoxLayout;
class SearchField;
class VaultStore;
struct OpenVaultItem;
struct VaultItemDTO;

// One row of the item list: the badge, the name over the username or website, and "Shared".
class VaultItemRow : public QWidget {
    Q_OBJECT

public:
    VaultItemRow(const OpenVaultItem &item, QWidget *parent = nullptr);

    QString badge() const;
    QString name() const;
    QString secondLine() const;
    bool shared() const;

    // The first character as the user sees it, upper-cased.
    static QString badgeText(const QString &name);
    // The username, else the website, else one space.
    static QString secondLineText(const OpenVaultItem &item);

private:
    QLabel *m_badge;
    QLabel *m_name;
    QLabel *m_second;
    QLabel *m_shared;
};

class VaultSidebar : public QWidget {
    Q_OBJECT

public:
    static constexpr int sidebarWidth = 280;

    explicit VaultSidebar(VaultStore &store, QWidget *parent = nullptr);

    // Shows the store's items for the query and folder, and marks the selected row.
    void display(const QString &query, const QString &folder, const std::optional<QString> &selected);

    SearchField *search() const { return m_search; }
    QComboBox *folderPicker() const { return m_folders; }
    QListWidget *list() const { return m_list; }
    ErrorText *problemText() const { return m_problem; }
    QLabel *nothingMatches() const { return m_nothing; }
    QWidget *brokenSection() const { return m_broken; }
    // The ids of the rows, top to bottom.
    QStringList rowIds() const;
    VaultItemRow *row(int index) const;

    // The owner text and the button texts of a row of the broken items.
    struct BrokenRow {
        QString owner;
        QString title;
        QString question;
        QString message;
        QString confirm;
    };
    static BrokenRow brokenRow(const VaultItemDTO &item);

Q_SIGNALS:
    void queryEdited(const QString &query);
    void folderChosen(const QString &folder);
    // A row was chosen in the list (none: the selection was cleared).
    void rowChosen(const std::optional<QString> &id);

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildFolderRow();
    QWidget *buildBrokenSection();
    void showFolders(const QString &folder);
    void showRows(const QString &query, const QString &folder);
    void showSelection(const std::optional<QString> &selected);
    void showBroken();
    void showProblem();
    void paintList();
    static QCoro::Task<> brokenAction(QPointer<VaultStore> store, QString id, bool owner);

    VaultStore &m_store;
    SearchField *m_search;
    QWidget *m_folderRow = nullptr;
    QComboBox *m_folders = nullptr;
    ErrorText *m_problem;
    QListWidget *m_list;
    QLabel *m_nothing;
    QWidget *m_filler;
    QWidget *m_broken = nullptr;
    QVBoxLayout *m_brokenRows = nullptr;
};
