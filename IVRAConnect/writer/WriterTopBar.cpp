/*
 * Builds a row of buttons and turns each click into a signal, without doing any work of its own.
 * The way back stands at the leading edge, and a stretch pushes the export and print buttons to
 * the other end.
 */
#include "writer/WriterTopBar.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "viewkit/Icons.h"

WriterTopBar::WriterTopBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("topBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);
    auto *back = new QPushButton(QStringLiteral("All documents"), this);
    back->setObjectName(QStringLiteral("allDocuments"));
    back->setFlat(true);
    Icons::apply(back, QStringLiteral("chevron.left"));
    connect(back, &QPushButton::clicked, this, &WriterTopBar::backRequested);
    row->addWidget(back);
    row->addStretch(1);
    // Each pair makes one button, named "export-md" or "export-txt". The extension is captured by
    // value because the loop's pair is gone by the time of the click.
    for (const auto &[title, extension] : {std::pair {QStringLiteral("Markdown"), QStringLiteral("md")},
                                           std::pair {QStringLiteral("Plain text"), QStringLiteral("txt")}}) {
        auto *button = new QPushButton(title, this);
        button->setObjectName(QStringLiteral("export-") + extension);
        Icons::apply(button, QStringLiteral("arrow.down.doc"));
        connect(button, &QPushButton::clicked, this, [this, extension] { Q_EMIT exportRequested(extension); });
        row->addWidget(button);
    }
    auto *print = new QPushButton(QStringLiteral("Print or PDF"), this);
    print->setObjectName(QStringLiteral("print"));
    Icons::apply(print, QStringLiteral("printer"));
    // The tooltip tells the user about PDF because there is no separate PDF button.
    print->setToolTip(QStringLiteral("Opens the print panel; choose PDF there to save a PDF. Comments are not printed."));
    connect(print, &QPushButton::clicked, this, &WriterTopBar::printRequested);
    row->addWidget(print);
}
