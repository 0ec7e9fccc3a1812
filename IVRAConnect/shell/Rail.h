// Rail: the narrow column at the main window's left edge: one entry per section, the chat entry
// with the unread total, and the Settings entry at the bottom.
#pragma once

#include <QHash>
#include <QList>

#include "shell/Navigation.h"
#include "viewkit/VisualEffect.h"

class AppModel;
class RailButton;

class Rail : public VisualEffect {
    Q_OBJECT

public:
    static constexpr int railWidth = 72;

    explicit Rail(AppModel *model, QWidget *parent = nullptr);

    RailButton *entry(Section section) const { return m_entries.value(section); }
    RailButton *settingsEntry() const { return m_settings; }

    // The entry's symbol: the filled variant while selected, where there is one.
    static QString symbol(Section section, bool selected);
    // The chat entry carries the unread total; the others never show a badge.
    qint64 badge(Section section) const;

protected:
    // Up and Down (Left and Right too) move the focus from entry to entry.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();

    AppModel *m_model;
    QHash<Section, RailButton *> m_entries;
    RailButton *m_settings;
    // Every entry, top to bottom, for the arrow keys.
    QList<RailButton *> m_order;
};
