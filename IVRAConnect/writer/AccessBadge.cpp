/*
 * Maps an access string to the text and tint of a capsule; only the exact string "owner" gets the
 * accent colour.
 */
#include "writer/AccessBadge.h"

#include "writer/Writer.h"

namespace {

bool accessBadgeOwns(const QString &access)
{
    return access == QLatin1StringView("owner");
}

} // namespace

// The base class is built before m_access, so the tint comes from the parameter through the free
// function; isOwner() would read a member that does not exist yet.
AccessBadge::AccessBadge(const QString &access, QWidget *parent)
    : CapsuleLabel(label(access), accessBadgeOwns(access) ? QPalette::Highlight : QPalette::WindowText,
        accessBadgeOwns(access) ? 0.18 : 0.07, QMargins(6, 2, 6, 2), parent)
    , m_access(access)
{
    // label() can return the access string unchanged, so markup in it must show as plain
    // characters.
    setTextFormat(Qt::PlainText);
    setProperty("owner", isOwner());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

bool AccessBadge::isOwner() const
{
    return accessBadgeOwns(m_access);
}

QString AccessBadge::label(const QString &access)
{
    return Writer::accessText(access).value_or(access);
}
