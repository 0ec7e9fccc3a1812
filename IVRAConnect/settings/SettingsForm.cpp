// SettingsForm: the stack of groups.
#include "settings/SettingsForm.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>

#include "viewkit/Shade.h"
#include "viewkit/Theme.h"
#include "viewkit/ToggleSwitch.h"

// Stacks groups of settings from top to bottom, each under an optional small heading. A caller
// adds its groups with addGroup, fills the ones it gets back, and calls finish last.
SettingsForm::SettingsForm(QWidget *parent) : QWidget(parent), m_stack(new QVBoxLayout(this))
{
    m_stack->setContentsMargins(margin, margin, margin, margin);
    m_stack->setSpacing(spacing);
}

FormGroup *SettingsForm::addGroup(const QString &header)
{
    if (!header.isEmpty()) {
        auto *label = new QLabel(header, this);
        label->setObjectName(QStringLiteral("groupHeader"));
        label->setFont(Theme::font(Theme::TextStyle::subheadline, QFont::DemiBold));
        label->setContentsMargins(FormGroup::rowInset, 0, 0, 0);
        Shade::set(label, Shade::secondary);
        m_stack->addWidget(label);
        // The negative space cancels most of the layout's own: 14 - 10 leaves 4 points between a
        // heading and its group, against 14 between groups.
        m_stack->addSpacing(-(spacing - 4));
    }
    auto *group = new FormGroup(this);
    m_stack->addWidget(group);
    return group;
}

void SettingsForm::finish()
{
    // A group added after this would land below the stretch, at the bottom.
    m_stack->addStretch(1);
}

void SettingsForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
}

ToggleSwitch *formSwitch(const QString &name, const QString &title, QWidget *parent)
{
    auto *toggle = new ToggleSwitch(QString(), parent);
    toggle->setObjectName(name);
    toggle->setAccessibleName(title);
    return toggle;
}
