// NoteDetail: the pane of the open note: loads it, owns its saver, and shows the header, the
// trash banner, the editor and the sections (details, files, sharing, history). Every new record
// of the note passes through set(): a fresh one (loaded, restored, out of the trash) replaces the
// saver and the editor's content; any other updates the record and leaves the user's text alone.
#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "notebook/NoteAutosave.h"
#include "notebook/NoteRecords.h"

class ErrorText;
class LeaveGuard;
class ModeSegment;
class NoteEditor;
class NotebookStore;
class ProgressSpinner;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class ReadOnlyNote;
class Timers;

class NoteDetail : public QWidget {
    Q_OBJECT

public:
    // Without `timers` the saver's pause runs on real time.
    NoteDetail(NotebookStore *store, QString id, QWidget *parent = nullptr, Timers *timers = nullptr);
    // Sends what waits for its pause at once.
    ~NoteDetail() override;

    const QString &id() const { return m_id; }
    // Whether the user may leave this note now: true unless changes are held back by a conflict
    // and the user, asked, chooses to stay. What is pending is saved when the pane goes.
    bool confirmLeave();

    const std::optional<Note> &note() const { return m_note; }
    NoteAutosave *saver() const { return m_saver; }
    const std::optional<QString> &problem() const { return m_problem; }
    // "details", "files", "sharing" or "history".
    const QString &tab() const { return m_tab; }
    void setTab(const QString &tab);

    // The one rule for changing a note here: not view-only and not in the trash.
    static bool canEdit(const Note &note);
    // The header's tags after the colour: owner, pinned, archived, shared, reminder.
    static QStringList headerTags(const Note &note, const QDateTime &now);
    // The banner's sentence for a note in the trash.
    static QString trashSentence(const Note &note, const QDateTime &now);
    // "Files (<n>)" and the rest, as the section control offers them for `note`.
    static QList<std::pair<QString, QString>> tabs(const Note &note);

    // Fetches the note and installs it fresh.
    QCoro::Task<> load();
    // Installs a record of the note; see the class comment.
    void set(const Note &note, bool fresh);
    // Takes the note out of the trash; a failure shows in the banner and changes nothing else.
    QCoro::Task<> restoreFromTrash();
    // Deletes the note for good; the pane closes on success and shows the failure otherwise.
    QCoro::Task<> deleteForGood();

    // What the pane shows, for tests.
    NoteEditor *editor() const { return m_editor; }
    ReadOnlyNote *readOnly() const { return m_readOnly; }
    QWidget *section() const { return m_section; }
    QWidget *banner() const { return m_banner; }
    const std::optional<QString> &deleteProblem() const { return m_deleteProblem; }

Q_SIGNALS:
    // The record, the saver or the problem changed.
    void changed();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build();
    QWidget *buildBanner(QWidget *page);
    QWidget *buildSectionControl(QWidget *page);
    void refresh();
    void refreshHeader();
    void refreshBanner();
    void refreshBody();
    void refreshTabs();
    void makeSection();
    void updateSection();
    void unsavedChanged();
    QString shownTab() const;
    QWidget *sharing(const Note &note);
    static QCoro::Task<> saveShares(QPointer<NoteDetail> self, QList<std::pair<QString, QString>> shares);
    static QCoro::Task<> savePublic(QPointer<NoteDetail> self, bool enabled, bool regenerate);

    NotebookStore *const m_store;
    const QString m_id;
    Timers *const m_timers;
    std::optional<Note> m_note;
    QPointer<NoteAutosave> m_saver;
    std::optional<QString> m_problem;
    std::optional<QString> m_deleteProblem;
    QString m_tab = QStringLiteral("details");
    QString m_sectionTab;
    bool m_started = false;

    ProgressSpinner *m_spinner = nullptr;
    ErrorText *m_error = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerText = nullptr;
    ErrorText *m_bannerError = nullptr;
    QWidget *m_bodyHost = nullptr;
    NoteEditor *m_editor = nullptr;
    ReadOnlyNote *m_readOnly = nullptr;
    QWidget *m_tabBar = nullptr;
    QList<ModeSegment *> m_segments;
    QWidget *m_section = nullptr;
};
