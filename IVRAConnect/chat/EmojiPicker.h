// EmojiPicker: the pop-up in which the user chooses an emoji, for the message being written or as
// a reaction: a fixed table of emoji in five categories, a search over the words of each, and the
// emoji picked most recently first. It only reports the choice; what it does is the caller's.
#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "chat/EmojiGrid.h"

class AppSettings;
class QLabel;
class QSettings;
class QStackedWidget;
class SearchField;

// One row of the table: the emoji exactly as stored and its words, lower case, space-separated.
struct Emoji {
    QString character;
    QString words;
};

struct EmojiCategory {
    QString name;
    QList<Emoji> items;
};

// The emoji picked most recently, first, kept in the settings under "recentEmoji".
namespace Recent {
inline constexpr const char *key = "recentEmoji";
inline constexpr int limit = 16;
// The stored list as it is (a longer list written elsewhere included); empty when absent.
QStringList read(const QSettings &defaults);
// Moves `emoji` to the front (once) and keeps the first 16.
void remember(QSettings &defaults, const QString &emoji);
} // namespace Recent

class EmojiPicker : public QFrame {
    Q_OBJECT

public:
    using Section = EmojiGrid::Section;

    static constexpr int pickerWidth = 300;
    static constexpr int pickerHeight = 320;

    // Recent picks are kept in `settings`' store; without settings nothing is remembered.
    explicit EmojiPicker(AppSettings *settings, QWidget *parent = nullptr);

    // The table, parsed once.
    static const QList<EmojiCategory> &categories();
    // Every emoji whose words hold the search text (spaces and tabs trimmed, lower-cased), in
    // table order; the emoji characters and category names are not searched.
    static QStringList search(const QString &query);
    // What the picker lists for a search text: without one the recent emoji (when there are
    // any) and then each category; with one a single "Results" section, or none at all.
    static QList<Section> sections(const QString &query, const QStringList &recent);
    // The search text as the picker matches it.
    static QString normalized(const QString &query);

    // Shows the picker as a pop-up under `anchor` (above it when there is no room below),
    // starting with an empty search that has the keyboard focus.
    void popUp(QWidget *anchor);
    // Where the pop-up goes for an anchor's rectangle on a screen's free area (all global).
    static QRect placement(const QRect &anchor, const QSize &size, const QRect &screen);
    static constexpr int gap = 4;

    QString query() const;
    SearchField *searchField() const { return m_search; }
    EmojiGrid *grid() const { return m_grid; }
    // The "No emoji match" line, shown in place of the grid when a search finds nothing.
    QLabel *noMatch() const { return m_noMatch; }

    // Remembers the emoji, then reports it. The picker stays open.
    void pick(const QString &emoji);

Q_SIGNALS:
    void picked(const QString &emoji);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    QPointer<AppSettings> m_settings;
    SearchField *m_search;
    QStackedWidget *m_content;
    EmojiGrid *m_grid;
    QLabel *m_noMatch;
    int m_focusRequest = 0;
};
