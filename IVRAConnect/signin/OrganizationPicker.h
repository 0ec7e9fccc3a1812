// OrganizationPicker: lists the user's organizations to choose one to work in, or, with none,
// points to the website. Organizations that are not usable yet are shown dimmed and cannot be
// chosen. OrganizationRow is one organization's row.
#pragma once

#include <QAbstractButton>
#include <QWidget>

#include "service/AccountRecords.h"

class ImageCache;
class QLabel;
class QVBoxLayout;
class SessionStore;

class OrganizationRow : public QAbstractButton {
    Q_OBJECT

public:
    OrganizationRow(const Organization &organization, ImageCache *cache, QWidget *parent = nullptr);

    const Organization &organization() const { return m_organization; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void paintChevron();
    void keepTextColours();

    Organization m_organization;
    bool m_hovered = false;
    QLabel *m_chevron;
    bool m_repainting = false;
};

class OrganizationPicker : public QWidget {
    Q_OBJECT

public:
    explicit OrganizationPicker(SessionStore *session, ImageCache *cache, QWidget *parent = nullptr);

    QList<OrganizationRow *> rows() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();

    SessionStore *const m_session;
    ImageCache *const m_cache;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_layout;
};
