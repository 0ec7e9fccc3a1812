// WriterTopBar: the first row of an open document: the way back to the list, the Markdown and
// plain-text exports and printing. It only asks; the workspace decides when each may run.
#pragma once

#include <QWidget>

class WriterTopBar : public QWidget {
    Q_OBJECT

public:
    explicit WriterTopBar(QWidget *parent = nullptr);

Q_SIGNALS:
    void backRequested();
    // "md" or "txt".
    void exportRequested(const QString &extension);
    void printRequested();
};
