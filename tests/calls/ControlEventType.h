// ControlEvent as a QVariant value, for the calls tests' data tables and signal spies.
#pragma once

#include <QMetaType>

#include "service/ControlEvent.h"

Q_DECLARE_METATYPE(ControlEvent)
Q_DECLARE_METATYPE(ControlEvent::Modifiers)
