// Rail: entries derived from the navigation and the unread total.
#include "shell/Rail.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QVBoxLayout>

#include "shell/AppModel.h"
#include "shell/RailLabel.h"
#include "shell/SettingsButton.h"

Rail::Rail(AppModel *model, QWidget *parent)
    : VisualEffect(Material::sidebar, parent), m_model(model)
{
    setFixedWidth(railWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 10);
    column->setSpacing(4);
    for (const Section section : allSections) {
        auto *button = new RailButton(sectionTitle(section), symbol(section, false), false, 0,
                                      [this, section] { m_model->navigation()->open(section); }, this);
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
    for (const Section section : allSections)
        m_order << m_entries.value(section);
    m_order << m_settings;
    for (RailButton *button : m_order)
        button->installEventFilter(this);

    connect(m_model->navigation(), &AppNavigation::placeChanged, this, &Rail::refresh);
    connect(m_model, &AppModel::chatChanged, this, &Rail::refresh);
    connect(m_model, &AppModel::unreadChanged, this, &Rail::refresh);
    refresh();
}

bool Rail::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return VisualEffect::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const qsizetype at = m_order.indexOf(static_cast<RailButton *>(watched));
    if (at < 0 || key->modifiers() != Qt::NoModifier)
        return VisualEffect::eventFilter(watched, event);
    qsizetype to = at;
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left: to = at - 1; break;
    case Qt::Key_Down:
    case Qt::Key_Right: to = at + 1; break;
    default: return VisualEffect::eventFilter(watched, event);
    }
    // The ends stay where they are.
    if (to >= 0 && to < m_order.size())
        m_order[to]->setFocus(Qt::TabFocusReason);
    return true;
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
    const Section current = m_model->navigation()->place().section;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        const bool selected = it.key() == current;
        it.value()->setSelected(selected);
        it.value()->setSymbol(symbol(it.key(), selected));
        it.value()->setBadge(badge(it.key()));
    }
}
