/*
 * Shows what went wrong with saving a presentation: an orange banner for a conflict with a newer
 * version, a red one for a failed save. The editor holds the state; refresh reads its status,
 * error and keeping flag on each statusChanged and decides what is visible. The buttons start
 * coroutines on the editor and let them run, so the outcome returns through the editor rather than
 * as a result. The editor is held by reference and must outlive the widget.
 */
#include "show/ShowBanners.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "service/APIError.h"
#include "show/ShowEditor.h"
#include "viewkit/Buttons.h"
#include "viewkit/ErrorText.h"
#include "viewkit/Icons.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"
#include "viewkit/TintedPanel.h"

ShowBanners::ShowBanners(ShowEditor &editor, QWidget *parent) : QWidget(parent), m_editor(editor)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(buildConflict());
    column->addWidget(buildFailure());
    connect(&editor, &ShowEditor::statusChanged, this, &ShowBanners::refresh);
    // Needs both banners built, and shows a conflict or error that the editor already had before
    // the connection.
    refresh();
}

QWidget *ShowBanners::buildConflict()
{
    m_conflict = new TintedPanel(Theme::SystemColor::orange, 0.12, this);
    m_conflict->setObjectName(QStringLiteral("conflictBanner"));
    auto *column = new QVBoxLayout(m_conflict);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(6);
    m_headingSymbol = new QLabel(m_conflict);
    m_headingSymbol->setProperty("symbol", QStringLiteral("exclamationmark.triangle.fill"));
    heading->addWidget(m_headingSymbol, 0, Qt::AlignVCenter);
    m_heading = new QLabel(QStringLiteral("Someone else saved a newer version"), m_conflict);
    m_heading->setFont(Theme::font(Theme::TextStyle::headline));
    heading->addWidget(m_heading, 1);
    column->addLayout(heading);

    auto *explanation = new QLabel(
        QStringLiteral("Your latest changes were not saved, because the presentation changed since you opened it. "
                       "Load the newest version (your unsaved changes are dropped), or keep yours to replace it."),
        m_conflict);
    explanation->setWordWrap(true);
    explanation->setTextFormat(Qt::PlainText);
    column->addWidget(explanation);

    m_conflictError = new QLabel(m_conflict);
    m_conflictError->setObjectName(QStringLiteral("conflictError"));
    m_conflictError->setWordWrap(true);
    m_conflictError->setTextFormat(Qt::PlainText);
    m_conflictError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_conflictError);

    auto *buttons = new QHBoxLayout;
    auto *load = new QPushButton(QStringLiteral("Load newest version"), m_conflict);
    load->setObjectName(QStringLiteral("loadNewest"));
    connect(load, &QPushButton::clicked, this, [this] {
        // Started and left running; it reports through the editor's state.
        QCoro::Task<> loading = loadNewest();
        Q_UNUSED(loading);
    });
    buttons->addWidget(load);
    m_keepMine = new ProminentButton(QStringLiteral("Keep mine"), m_conflict);
    m_keepMine->setObjectName(QStringLiteral("keepMine"));
    connect(m_keepMine, &QPushButton::clicked, this, [this] {
        QCoro::Task<> keeping = keepMine();
        Q_UNUSED(keeping);
    });
    buttons->addWidget(m_keepMine);
    buttons->addStretch(1);
    // Gives the plain button at least the height of the prominent one, so the pair lines up.
    load->setMinimumHeight(m_keepMine->sizeHint().height());
    column->addLayout(buttons);
    // Comes last because it colours the symbol and the heading, which must both exist.
    paintHeading();
    return m_conflict;
}

QWidget *ShowBanners::buildFailure()
{
    m_failure = new TintedPanel(Theme::SystemColor::red, 0.08, this);
    m_failure->setObjectName(QStringLiteral("errorBanner"));
    auto *column = new QVBoxLayout(m_failure);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    m_failureText = new ErrorText(QString(), m_failure);
    m_failureText->setObjectName(QStringLiteral("saveError"));
    column->addWidget(m_failureText);
    auto *again = new QPushButton(QStringLiteral("Try saving again"), m_failure);
    again->setObjectName(QStringLiteral("trySavingAgain"));
    connect(again, &QPushButton::clicked, this, [this] {
        // Its outcome shows in the editor's status.
        QCoro::Task<bool> saving = m_editor.saveNow();
        Q_UNUSED(saving);
    });
    column->addWidget(again, 0, Qt::AlignLeft);
    return m_failure;
}

void ShowBanners::refresh()
{
    const ShowEditor::Status status = m_editor.status();
    const std::optional<QString> &error = m_editor.error();
    const bool conflict = status == ShowEditor::Status::conflict;
    // An error status without a message shows no banner. Since the status is a single value, this
    // and the conflict never hold together.
    const bool failed = status == ShowEditor::Status::error && error;
    m_conflictError->setText(error.value_or(QString()));
    // The conflict banner stands without a message too; then only this line is hidden, leaving no
    // gap in the column.
    m_conflictError->setVisible(conflict && error);
    // While the editor is still keeping the user's version, a second press is not possible.
    m_keepMine->setEnabled(!m_editor.keeping());
    m_conflict->setVisible(conflict);
    m_failureText->setText(failed ? *error : QString());
    m_failure->setVisible(failed);
    // With neither banner due, the whole widget hides and takes no room in the layout around it.
    setVisible(conflict || failed);
}

void ShowBanners::paintHeading()
{
    const QColor orange = Theme::color(Theme::SystemColor::orange, palette());
    // The symbol is as tall as a line of the heading: a 20-pixel line asks for 20 by 20, drawn
    // with 40 by 40 device pixels on a display of ratio 2.
    const int side = QFontMetrics(m_heading->font()).height();
    m_headingSymbol->setPixmap(Icons::icon(QStringLiteral("exclamationmark.triangle.fill"), orange)
                                   .pixmap(QSize(side, side), devicePixelRatioF()));
    // The heading's orange is darkened where it would not read on the light window.
    QColor text = orange;
    const QColor window = palette().color(QPalette::Window);
    // Each turn divides the brightness by 1.1 until the contrast with the window reaches 3. The
    // lightness floor ends the loop where that is out of reach: from 128 it takes about eight
    // turns to fall to 60.
    while (Theme::contrast(text, window) < 3.0 && text.lightness() > 60)
        text = text.darker(110);
    QPalette colors = m_heading->palette();
    colors.setColor(QPalette::WindowText, text);
    m_heading->setPalette(colors);
}

void ShowBanners::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The heading and symbol colours were computed from the old palette and do not follow a theme
    // change by themselves.
    if (Shade::isPaletteChange(event))
        paintHeading();
}

QCoro::Task<> ShowBanners::loadNewest()
{
    // The widget may be destroyed while the reload runs. The QPointer lives in the coroutine, so
    // it can be tested before m_editor, which is reached through this, is used again.
    const QPointer<ShowBanners> self(this);
    std::optional<QString> problem;
    try {
        co_await m_editor.reload();
    } catch (const APIError &failure) {
        // The service's own message is shown as it is, any other exception becomes the generic
        // text, and a cancelled request leaves the problem empty and says nothing.
        problem = failure.message;
    } catch (const RequestCancelled &) {
    } catch (const std::exception &) {
        problem = APIError::genericMessage;
    }
    if (!self)
        co_return;
    // Shown under the add row; the conflict banner stays.
    if (problem)
        m_editor.setUploadError(problem);
}

QCoro::Task<> ShowBanners::keepMine()
{
    const QPointer<ShowBanners> self(this);
    co_await m_editor.keepMine();
    if (!self)
        co_return;
    // Reads the keeping flag again now that the work is over, so the Keep mine button does not
    // depend on a last statusChanged to be enabled.
    refresh();
}
