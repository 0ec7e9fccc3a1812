#include "show/ShowControls.h"

ShowBadge::ShowBadge(const QString &text, bool accent, QWidget *parent) : QLabel(text, parent), m_accent(accent) { }

void ShowBadge::setAccent(bool accent) { m_accent = accent; }
