// AccessBadge: the capsule that names the user's access to a text document, tinted with the
// accent colour for the owner and faintly grey for everybody else.
#pragma once

#include <QString>

#include "viewkit/CapsuleLabel.h"

class AccessBadge : public CapsuleLabel {
public:
    explicit AccessBadge(const QString &access, QWidget *parent = nullptr);

    const QString &access() const { return m_access; }
    bool isOwner() const;

    // The badge's text: the access label, or the access text itself when it has none.
    static QString label(const QString &access);

private:
    const QString m_access;
};
