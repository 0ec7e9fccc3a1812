// NotebookContent: the notebook screen's body in three columns: the sidebar of views, notebooks and
// tags; the note list with its heading, create buttons, search, hints and cards; and the open note.
// It owns the app's store and presents the notebook sheets.
#pragma once

#include <QAbstractButton>
#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class ConfirmingButton;
class ErrorText;
class NoteCardDelegate;
class NoteCardModel;
class NoteDetail;
class NotebookEditor;
class NotebookStore;
class ProgressSpinner;
class QLabel;
class QHBoxLayout;
class QListView;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class SearchField;

// One row of the sidebar: an optional symbol, an optional colour dot, the title, an optional
// short note and an optional count; the accent wash when selected.
class SideRow : public QAbstractButton {
    Q_OBJECT

public:
    SideRow(QString title, std::optional<QString> symbol, std::optional<QString> dot, std::optional<qint64> count,
            bool selected, std::optional<QString> note, QWidget *parent = nullptr);

    QString title() const { return text(); }
    const std::optional<QString> &symbol() const { return m_symbol; }
    const std::optional<QString> &dot() const { return m_dot; }
    const std::optional<qint64> &count() const { return m_count; }
    const std::optional<QString> &note() const { return m_note; }
    bool isSelected() const { return isChecked(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // The row follows the store, not the click.
    void nextCheckState() override { }

private:
    std::optional<QString> m_symbol;
    std::optional<QString> m_dot;
    std::optional<qint64> m_count;
    std::optional<QString> m_note;
};

class NotebookContent : public QWidget {
    Q_OBJECT

public:
    static constexpr int sidebarWidth = 210;
    static constexpr int listWidth = 320;
    // How many notes one load gives at most.
    static constexpr int listLimit = 300;

    // Takes the store as its child.
    explicit NotebookContent(NotebookStore *store, QWidget *parent = nullptr);
    ~NotebookContent() override;

    NotebookStore *store() const { return m_store; }

    // One sidebar row running `action` when clicked.
    static SideRow *sideRow(const QString &title, const std::optional<QString> &symbol, const std::optional<QString> &dot,
                            const std::optional<qint64> &count, bool selected, const std::optional<QString> &note,
                            std::function<void()> action, QWidget *parent);
    // The symbol of a view's row.
    static QString viewSymbol(const QString &view);

    // The first two columns.
    QWidget *sidebar() const { return m_sidebar; }
    QWidget *list() const { return m_list; }

    // The sidebar's rows, top to bottom: views, notebooks, tags.
    QList<SideRow *> sideRows() const { return m_sideRows; }
    QListView *cards() const { return m_cards; }
    NoteCardModel *cardModel() const { return m_model; }
    NoteDetail *detail() const;
    NotebookEditor *newBookSheet() const;
    NotebookEditor *bookSheet() const;

    // Opens the note unless the open one's pane asks to stay.
    void pick(const QString &noteId);
    // Creates a note of the kind ("text" or "checklist") unless the open note's pane asks to stay.
    void newNote(const QString &kind);
    void newBook();
    void bookSettings();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildSidebar();
    QWidget *buildList();
    QHBoxLayout *buildListHeading(QWidget *page);
    QWidget *buildCreateRow(QWidget *page);
    QWidget *buildTrashHint(QWidget *page);
    QListView *buildCards(QWidget *page);
    QWidget *buildDetail();
    void showSidebar();
    void showList();
    void showNotes();
    void showDetail();
    void paintColors();
    bool mayLeave();
    QCoro::Task<> start();

    NotebookStore *m_store;
    bool m_shown = false;

    QWidget *m_sidebar = nullptr;
    QVBoxLayout *m_viewRows = nullptr;
    QVBoxLayout *m_bookRows = nullptr;
    QVBoxLayout *m_tagRows = nullptr;
    QLabel *m_noBooks = nullptr;
    QWidget *m_tagSection = nullptr;
    QList<SideRow *> m_sideRows;

    QWidget *m_list = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_headingNote = nullptr;
    QToolButton *m_settings = nullptr;
    QWidget *m_createRow = nullptr;
    SearchField *m_search = nullptr;
    QWidget *m_trashHint = nullptr;
    ConfirmingButton *m_emptyTrash = nullptr;
    QLabel *m_remindersHint = nullptr;
    ErrorText *m_problem = nullptr;
    ProgressSpinner *m_loading = nullptr;
    QLabel *m_emptyLine = nullptr;
    QListView *m_cards = nullptr;
    NoteCardModel *m_model = nullptr;
    NoteCardDelegate *m_delegate = nullptr;
    QLabel *m_limitLine = nullptr;

    QWidget *m_detailColumn = nullptr;
    QLabel *m_prompt = nullptr;
    QPointer<NoteDetail> m_detail;

    QPointer<NotebookEditor> m_newBook;
    QPointer<NotebookEditor> m_bookSettings;
};
