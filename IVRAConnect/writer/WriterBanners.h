// WriterBanners: the notes over an open document's text: the restore notice, the conflict with
// its ways out, and a failed save with its retry. Each shows only while its state holds.
#pragma once

#include <QWidget>
#include <optional>

#include "viewkit/Theme.h"
#include "writer/WriterAutosave.h"

class QVBoxLayout;

class WriterBanners : public QWidget {
    Q_OBJECT

public:
    struct State {
        std::optional<QString> notice;
        WriterAutosave::Status status = WriterAutosave::Status::saved;
        std::optional<QString> error;          // the saver's
        std::optional<QString> copied;         // the conflict copy's confirmation
        std::optional<QString> reloadProblem;  // why the conflict's reload failed
    };

    explicit WriterBanners(QWidget *parent = nullptr);

    // Rebuilds the banners for `state`; hidden when none applies.
    void present(const State &state);

    static QString conflictTitle();
    static QString conflictText();

Q_SIGNALS:
    void copyRequested();
    void reloadRequested();
    void retryRequested();

private:
    QVBoxLayout *banner(Theme::SystemColor color, qreal opacity, const QString &name);

    QVBoxLayout *m_column;
};
