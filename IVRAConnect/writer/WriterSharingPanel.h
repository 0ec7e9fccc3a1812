// WriterSharingPanel: the owner of an open document chooses which colleagues may read, comment on
// or edit it and saves that list, and turns the document's public read-only link on, off or anew.
// The shares and the public path belong to the workspace; the panel writes them after a request
// succeeded.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "service/SuitePerson.h"
#include "viewkit/PublicLinkControl.h"
#include "writer/WriterPanelParts.h"
#include "writer/WriterRecords.h"

class ErrorText;
class ProgressSpinner;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class WriterStore;

class WriterSharingPanel : public QWidget {
    Q_OBJECT

public:
    // One row of the list being edited.
    struct Share {
        QString userId;
        QString name;
        QString access;  // a role's wire value, or whatever the server sent
        friend bool operator==(const Share &, const Share &) = default;
    };
    struct Role {
        QString wire;
        QString label;
    };
    // "view", "comment", "edit", in the order every role picker offers them.
    static const QList<Role> &roles();
    static const QString &explanationText();

    // `store` outlives the panel. `sharedWith` and `publicPath` are the workspace's; `webURL`
    // turns a public path into the link's address (the client's URL for the path). Reads the
    // shares and starts loading the people.
    WriterSharingPanel(WriterStore &store, QString docId, WriterBinding<QList<WriterShare>> sharedWith,
                       WriterBinding<std::optional<QString>> publicPath, PublicLinkControl::WebURL webURL,
                       QWidget *parent = nullptr);

    const QList<Share> &shares() const { return m_shares; }
    // None until loaded.
    const std::optional<QList<SuitePerson>> &people() const { return m_people; }
    const QString &pick() const { return m_pick; }
    const QString &pickAccess() const { return m_pickAccess; }
    bool busy() const { return m_busy; }
    const std::optional<QString> &problem() const { return m_problem; }
    const std::optional<QString> &done() const { return m_done; }
    const std::optional<QString> &peopleProblem() const { return m_peopleProblem; }
    PublicLinkControl *publicLink() const { return m_link; }

    // The person chosen under "Add a person" (the empty text: nobody) and the role to add them with.
    void setPick(const QString &userId);
    void setPickAccess(const QString &access);
    // Appends the picked person with the picked role; nothing is sent.
    void add();
    // Change or remove a row; nothing is sent.
    void setAccess(const QString &userId, const QString &access);
    void remove(const QString &userId);
    // Sends the whole list; the reply's list becomes the panel's and the workspace's.
    QCoro::Task<> save();

    static QList<Share> rows(const QList<WriterShare> &shares);
    // The people with no row yet, in the order of `people`.
    static QList<SuitePerson> leftToAdd(const std::optional<QList<SuitePerson>> &people, const QList<Share> &shares);

Q_SIGNALS:
    // Any of the state above changed.
    void changed();

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildAddArea();
    QWidget *buildDone();
    QWidget *shareRow(const Share &share);
    QComboBox *rolePicker(QWidget *parent);
    QCoro::Task<> loadPeople();
    // The public-link change the control runs; it writes the workspace's path even when the
    // panel went away meanwhile, and fails back to the control.
    static QCoro::Task<> savePublic(QPointer<WriterStore> store, QString docId,
                                    WriterBinding<std::optional<QString>> publicPath,
                                    QPointer<WriterSharingPanel> panel, bool enabled, bool regenerate);
    void rebuildRows();
    void refresh();
    void paintDoneSymbol();

    QPointer<WriterStore> m_store;
    QString m_docId;
    WriterBinding<QList<WriterShare>> m_sharedWith;
    WriterBinding<std::optional<QString>> m_publicPath;

    QList<Share> m_shares;
    std::optional<QList<SuitePerson>> m_people;
    QString m_pick;
    QString m_pickAccess = QStringLiteral("edit");
    bool m_busy = false;
    std::optional<QString> m_problem;
    std::optional<QString> m_done;
    std::optional<QString> m_peopleProblem;

    QLabel *m_nobodyShared = nullptr;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowColumn = nullptr;
    ErrorText *m_peopleProblemText = nullptr;
    ProgressSpinner *m_loading = nullptr;
    QLabel *m_nobodyLeft = nullptr;
    QWidget *m_addForm = nullptr;
    QComboBox *m_pickBox = nullptr;
    QComboBox *m_pickAccessBox = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_save = nullptr;
    QWidget *m_doneRow = nullptr;
    QLabel *m_doneSymbol = nullptr;
    QLabel *m_doneText = nullptr;
    ErrorText *m_problemText = nullptr;
    PublicLinkControl *m_link = nullptr;
};
