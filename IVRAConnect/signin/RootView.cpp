/*
 * Swaps the content of a stacked layout to match the session's phase. follow() maps the phase to a
 * screen and calls present() only if another screen is showing, so a repeated signal does not wipe
 * a half-filled form. The ready phase takes its widget from the factory; while that gives null a
 * spinner stands in, and refreshMainContent() must be called to ask again. The add-account sheet
 * follows its own signal, independent of the stack.
 */
#include "signin/RootView.h"

#include <QBoxLayout>
#include <QDialog>
#include <QStackedLayout>

#include "service/Config.h"
#include "viewkit/Backdrop.h"
#include "signin/OrganizationPicker.h"
#include "viewkit/ProgressSpinner.h"
#include "session/SessionStore.h"
#include "signin/SignInForm.h"
#include "signin/Unavailable.h"
#include "viewkit/ImageCache.h"

namespace {

// The layout makes the child a child of the frame, and the frame gets its parent when present()
// adds it to the stack.
QWidget *centred(QWidget *child)
{
    auto *frame = new QWidget;
    auto *layout = new QVBoxLayout(frame);
    layout->addWidget(child, 0, Qt::AlignCenter);
    return frame;
}

} // namespace

RootView::RootView(SessionStore *session, ImageCache *cache, QWidget *parent)
    : QWidget(parent), m_session(session), m_cache(cache ? cache : ImageCache::shared())
{
    setObjectName(QStringLiteral("rootView"));
    setMinimumSize(minimumContentWidth, minimumContentHeight);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    // Under the platform's test host the window stays empty.
    if (Config::isTesting())
        return;
    connect(session, &SessionStore::phaseChanged, this, &RootView::follow);
    connect(session, &SessionStore::addingAccountChanged, this, &RootView::followAddingAccount);
    // Signals report only later changes, so both functions run once by hand to catch up with the
    // store's present state.
    follow();
    followAddingAccount();
}

RootView::~RootView()
{
    // Destroys the sheet while this object's members still exist, rather than in the base class
    // destructor. A QPointer without a sheet is null, and deleting null does nothing.
    delete m_sheet;
}

void RootView::setMainContent(ContentFactory factory)
{
    m_factory = std::move(factory);
    refreshMainContent();
}

void RootView::refreshMainContent()
{
    if (m_screen == Screen::main || m_screen == Screen::preparingMain) {
        // Without this reset follow() would find the main screen already showing and skip the
        // factory. The old widget stays in m_current until present() replaces it. On any other
        // screen the factory waits for the ready phase.
        m_screen = Screen::nothing;  // built anew
        follow();
    }
}

void RootView::follow()
{
    const SessionStore::Phase phase = m_session->phase();
    switch (phase.kind) {
    case SessionStore::Phase::restoring:
        if (m_screen != Screen::restoring)
            present(Screen::restoring, centred(new ProgressSpinner(ProgressSpinner::Size::large)));
        break;
    case SessionStore::Phase::signedOut:
        if (m_screen != Screen::signIn)
            present(Screen::signIn, new Backdrop(new SignInForm(m_session, false)));
        break;
    case SessionStore::Phase::choosingOrganization:
        if (m_screen != Screen::organizationPicker)
            present(Screen::organizationPicker, new Backdrop(new OrganizationPicker(m_session, m_cache)));
        break;
    // The casts depend on this screen being presented as a Backdrop around an Unavailable; change
    // the two branches together.
    case SessionStore::Phase::unavailable:
        // The same screen takes a new message; its "Try again" keeps its state.
        if (m_screen == Screen::unavailable)
            static_cast<Unavailable *>(static_cast<Backdrop *>(m_current.data())->content())->setMessage(phase.message);
        else
            present(Screen::unavailable, new Backdrop(new Unavailable(m_session, phase.message)));
        break;
    case SessionStore::Phase::ready:
        // The spinner counts as handled too, so another ready signal does not call the factory
        // again.
        if (m_screen != Screen::main && m_screen != Screen::preparingMain) {
            QWidget *main = m_factory ? m_factory() : nullptr;
            if (main)
                present(Screen::main, main);
            else
                present(Screen::preparingMain, centred(new ProgressSpinner(ProgressSpinner::Size::regular)));
        }
        break;
    }
}

// The new widget becomes current before the old one is removed, so no other page shows in between.
// The old one is deleted later because the phase may change from within its own code, such as a
// click on its "Sign out".
void RootView::present(Screen screen, QWidget *widget)
{
    QWidget *old = m_current;
    m_screen = screen;
    m_current = widget;
    m_stack->addWidget(widget);
    m_stack->setCurrentWidget(widget);
    if (old) {
        m_stack->removeWidget(old);
        old->deleteLater();
    }
}

void RootView::followAddingAccount()
{
    if (!m_session->addingAccount()) {
        if (m_sheet) {
            m_sheet->hide();
            m_sheet->deleteLater();
            // Cleared now, ahead of the deferred deletion, so that adding an account again right
            // away opens a fresh sheet.
            m_sheet = nullptr;
        }
        return;
    }
    // A repeated signal keeps the open sheet and what was typed in it.
    if (m_sheet)
        return;
    m_sheet = new QDialog(this);
    m_sheet->setObjectName(QStringLiteral("addAccountSheet"));
    m_sheet->setWindowTitle(tr("Add an account"));
    m_sheet->setWindowModality(Qt::WindowModal);
    // 400 wide less 28 of padding on each side leaves 344 for the form.
    m_sheet->setFixedWidth(sheetWidth);
    auto *layout = new QVBoxLayout(m_sheet);
    layout->setContentsMargins(sheetPadding, sheetPadding, sheetPadding, sheetPadding);
    layout->addWidget(new SignInForm(m_session, true));
    // Closed by the window manager or Escape: the same as "Cancel".
    SessionStore *session = m_session;
    connect(m_sheet, &QDialog::rejected, session, [session] { session->setAddingAccount(false); });
    m_sheet->open();
}
