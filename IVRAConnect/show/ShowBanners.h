// ShowBanners: the workspace's save banners: the conflict with "Load newest version" and "Keep
// mine", and a failed save with "Try saving again". Without either it takes no room.
#pragma once

#include <QCoroTask>
#include <QWidget>

class ErrorText;
class ProminentButton;
class QLabel;
class QPushButton;
class ShowEditor;

class ShowBanners : public QWidget {
    Q_OBJECT

public:
    explicit ShowBanners(ShowEditor &editor, QWidget *parent = nullptr);

    QWidget *conflictBanner() const { return m_conflict; }
    QWidget *errorBanner() const { return m_failure; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildConflict();
    QWidget *buildFailure();
    void refresh();
    void paintHeading();
    QCoro::Task<> loadNewest();
    QCoro::Task<> keepMine();

    ShowEditor &m_editor;
    QWidget *m_conflict;
    QLabel *m_headingSymbol;
    QLabel *m_heading;
    QLabel *m_conflictError;
    ProminentButton *m_keepMine;
    QWidget *m_failure;
    ErrorText *m_failureText;
};
