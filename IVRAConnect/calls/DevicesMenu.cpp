/*
 * Builds the menu anew at each click from what the call's media reports, in the order of the
 * sections table, and opens it just below the button. Choosing an entry goes back through the call
 * store to the media it has at that moment, which need not be the one that filled the menu.
 */
#include "calls/DevicesMenu.h"

#include <QMenu>

#include "calls/CallStore.h"
#include "viewkit/Icons.h"

namespace {

struct Section {
    MediaDevice::Kind kind;
    QString title;
};

const Section sections[] = {
    {MediaDevice::Kind::microphone, QStringLiteral("Microphone")},
    {MediaDevice::Kind::speaker, QStringLiteral("Speaker")},
    {MediaDevice::Kind::camera, QStringLiteral("Camera")},
};

} // namespace

DevicesMenu::DevicesMenu(CallStore *calls, QWidget *parent)
    : RoundButton(parent), m_calls(calls), m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("devicesMenu"));
    m_menu->setObjectName(QStringLiteral("devices"));
    set(QStringLiteral("Microphone, speaker and camera"), QStringLiteral("slider.horizontal.3"), false);
    setCheckable(false);
    connect(this, &QAbstractButton::clicked, this, [this] {
        refill();
        m_menu->popup(mapToGlobal(QPoint(0, height() + 2)));
    });
}

void DevicesMenu::refill()
{
    m_menu->clear();
    CallMedia *media = m_calls ? m_calls->media() : nullptr;
    if (!media)
        return;
    for (const Section &section : sections) {
        const QList<MediaDevice> devices = media->devices(section.kind);
        // A kind without devices gets no heading. The separator test therefore asks whether the
        // menu is still empty, not which section this is: without microphones, Speaker comes first
        // and has no line above it.
        if (devices.isEmpty())
            continue;
        // Headings as disabled entries: the Fusion style draws no section titles.
        if (!m_menu->isEmpty())
            m_menu->addSeparator();
        QAction *heading = m_menu->addAction(section.title);
        heading->setEnabled(false);
        heading->setProperty("section", true);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        const std::optional<QString> current = media->currentDeviceId(section.kind);
        for (const MediaDevice &device : devices) {
            QAction *action = m_menu->addAction(device.name);
            if (current && *current == device.id)
                Icons::apply(action, QStringLiteral("checkmark"));
            // The action keeps a guarded pointer and its own copy of the device, as both the store
            // and this list may be gone when it is chosen.
            const QPointer<CallStore> calls = m_calls;
            connect(action, &QAction::triggered, this, [calls, device] {
                // The media of the call at the time of the choice, if it is still there.
                if (calls && calls->media())
                    calls->media()->selectDevice(device);
            });
        }
    }
}
