// AccessSharePicker: the owner of a thing gives each colleague no access, view or edit, and saves
// the resulting share list through the owner's action. The view never reaches the network itself.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

#include "viewkit/NoteShare.h"
#include "service/SuitePerson.h"

class ErrorText;
class ProgressSpinner;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

class AccessSharePicker : public QWidget {
    Q_OBJECT

public:
    // (user id, access wire text)
    using Share = std::pair<QString, QString>;
    using People = std::function<QCoro::Task<QList<SuitePerson>>()>;
    using Save = std::function<QCoro::Task<>(QList<Share>)>;

    struct Level {
        QString label;
        QString wire;
    };
    // "No access", "Can view", "Can edit", in the order offered.
    static const QList<Level> &levels();
    // With this many colleagues loaded or more, a search field filters the rows.
    static constexpr int searchThreshold = 9;

    AccessSharePicker(const QString &explanation, QList<NoteShare> shares, People people, Save onSave,
                      QWidget *parent = nullptr);

    const std::optional<QList<SuitePerson>> &list() const { return m_list; }
    const QMap<QString, QString> &chosen() const { return m_chosen; }
    QString filter() const { return m_filter; }
    const std::optional<QString> &problem() const { return m_problem; }
    const std::optional<QString> &done() const { return m_done; }
    bool busy() const { return m_busy; }

    // The access a row shows: the choice for the id, else "none".
    QString access(const QString &userId) const;
    // A row's choice; "none" is kept as a choice too.
    void choose(const QString &userId, const QString &access);
    void setFilter(const QString &filter);
    // Saves the choices other than "none", sorted by user id, through the owner's action.
    QCoro::Task<> save();

    // The people shown: the loaded colleagues in their order, then each share whose user is not
    // among them, in the order of the shares.
    static QList<SuitePerson> shownPeople(const QList<SuitePerson> &list, const QList<NoteShare> &shares);
    // User id to access; the first share of a user counts.
    static QMap<QString, QString> initialChoices(const QList<NoteShare> &shares);
    // Whether a name matches the filter: an empty filter matches everybody; otherwise the filter
    // without spaces and tabs at its ends is found in the name, case ignored under `locale`
    // (a filter of blanks matches nobody).
    static bool matches(const QString &name, const QString &filter, const QLocale &locale = QLocale());
    // The shares to save: every choice other than "none", by user id in ascending order.
    static QList<Share> savedShares(const QMap<QString, QString> &chosen);

Q_SIGNALS:
    // Any of the state above changed.
    void changed();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildListArea();
    QWidget *buildDone();
    QComboBox *buildLevelPicker(const SuitePerson &person);
    QCoro::Task<> load();
    void rebuildRows();
    void applyFilter();
    void refresh();
    void paintDoneSymbol();

    QList<NoteShare> m_shares;
    People m_people;
    Save m_onSave;

    std::optional<QList<SuitePerson>> m_list;
    QMap<QString, QString> m_chosen;
    QString m_filter;
    std::optional<QString> m_problem;
    std::optional<QString> m_done;
    bool m_busy = false;
    quint64 m_loadGeneration = 0;

    QLabel *m_explanation;
    ProgressSpinner *m_loading;
    QLabel *m_noColleagues;
    QLineEdit *m_search;
    QWidget *m_rowsBox;
    QFormLayout *m_rows;
    struct Row {
        SuitePerson person;
        QComboBox *picker;
    };
    QList<Row> m_pickers;  // the rows of the form, in order
    QLabel *m_nobodyMatches;
    ErrorText *m_problemText;
    QWidget *m_doneRow;
    QLabel *m_doneText;
    QPushButton *m_save;
};
