// Rail: entries derived from the navigation and the unread total.
#include "shell/Rail.h"

#include <QKeySequence>
#include <QVBoxLayout>

#include "shell/AppModel.h"
#include "shell/RailLabel.h"
#include "shell/SettingsButton.h"

Rail::Rail(AppModel *model, QWidget *parent)
    : VisualEffect(Material::sidebar, Blending::withinWindow, parent), m_model(model)
{
    setFixedWidth(railWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 10);
    column->setSpacing(4);
    for (const Section section : allSections) {
        auto *button = new RailButton(sectionTitle(section), symbol(section, false), false, 0,
                                      [this, section] { m_model->open(section); }, this);
        m_entries.insert(section, button);
        column->addWidget(button, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    m_settings = new RailButton(QStringLiteral("Settings"), QStringLiteral("gearshape"), false, 0,
                                [] { SettingsButton::openSettings(); }, this);
    m_settings->setCheckable(false);
    m_settings->setToolTip(QStringLiteral("Settings (%1)")
                               .arg(QKeySequence(Qt::ControlModifier | Qt::Key_Comma).toString(QKeySequence::NativeText)));
    column->addWidget(m_settings, 0, Qt::AlignHCenter);

    connect(m_model, &AppModel::placeChanged, this, &Rail::refresh);
    connect(m_model, &AppModel::chatChanged, this, &Rail::refresh);
    connect(m_model, &AppModel::unreadChanged, this, &Rail::refresh);
    refresh();
}

QString Rail::symbol(Section section, bool selected)
{
    switch (section) {
    case Section::chat:
        return selected ? QStringLiteral("bubble.left.and.bubble.right.fill")
                        : QStringLiteral("bubble.left.and.bubble.right");
    case Section::calendar: return QStringLiteral("calendar");
    case Section::calls: return selected ? QStringLiteral("phone.fill") : QStringLiteral("phone");
    case Section::apps: return selected ? QStringLiteral("square.grid.2x2.fill") : QStringLiteral("square.grid.2x2");
    }
    return {};
}

qint64 Rail::badge(Section section) const
{
    if (section != Section::chat || !m_model->chat())
        return 0;
    return m_model->chat()->totalUnread();
}

void Rail::refresh()
{
    const Section current = m_model->place().section;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        const bool selected = it.key() == current;
        it.value()->setSelected(selected);
        it.value()->setSymbol(symbol(it.key(), selected));
        it.value()->setBadge(badge(it.key()));
    }
}
