// Composer: layout, the key table, mentions, pasting, attaching, the typing signal and sending.
#include "chat/Composer.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QBuffer>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "chat/ChatNavigation.h"
#include "chat/ChatStore.h"
#include "chat/ConversationBits.h"
#include "chat/EmojiPicker.h"
#include "service/Graphemes.h"
#include "chat/MentionList.h"
#include "chat/UploadList.h"
#include "chat/Uploads.h"
#include "session/AppSettings.h"
#include "viewkit/Icons.h"
#include "viewkit/ImageCache.h"
#include "viewkit/Shade.h"
#include "viewkit/SuiteFiles.h"
#include "viewkit/Theme.h"

namespace {

// A rounded panel filled with a shade of the text colour, or with the base colour and a border.
class ComposerPanel final : public QWidget {
public:
    ComposerPanel(qreal radius, bool boxed, QWidget *parent) : QWidget(parent), m_radius(radius), m_boxed(boxed) { }

protected:
    // Colours are read from the palette at paint time, so a palette change needs a repaint and no
    // stored state has to be updated.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor text = palette().color(QPalette::Text);
        if (m_boxed) {
            text.setAlphaF(0.14);
            painter.setPen(QPen(text, 1));
            painter.setBrush(palette().color(QPalette::Base));
            // A 1-pixel pen is centred on its path. The half-pixel inset puts the stroke on whole
            // pixels inside the widget; without it the outer half would be clipped.
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
        } else {
            text.setAlphaF(0.05);
            painter.setPen(Qt::NoPen);
            painter.setBrush(text);
            painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
        }
    }

private:
    qreal m_radius;
    bool m_boxed;
};

// "Replying to <name>: <body>" on one line, the name semibold, cut at the end to fit.
class ReplyLine final : public QWidget {
public:
    explicit ReplyLine(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("replyText"));
        setFont(Theme::font(Theme::TextStyle::callout));
        // With an ignored width and a hint of 0, a long reply cannot widen the composer. The line
        // takes whatever room the banner's layout leaves and is cut to that in paintEvent().
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    void setParts(const QString &name, const QString &body)
    {
        m_name = name;
        // One line: the body's own line breaks become spaces.
        m_rest = body.isEmpty() ? QString() : QStringLiteral(": ") + QString(body).replace(QLatin1Char('\n'), QLatin1Char(' '));
        // The accessible name and the tooltip carry the whole text, so what the painted line cuts
        // off can still be read.
        setAccessibleName(QStringLiteral("Replying to ") + m_name + m_rest);
        setToolTip(accessibleName());
        update();
    }

    QSize sizeHint() const override { return {0, fontMetrics().height()}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(Theme::secondaryText(palette()));
        const QString lead = QStringLiteral("Replying to ");
        QFont bold = font();
        bold.setWeight(QFont::DemiBold);
        const QFontMetrics plain(font());
        const QFontMetrics strong(bold);
        // All three pieces share the plain font's baseline, so the semibold name does not jump.
        // With a height of 20, a font height of 16 and an ascent of 12, the baseline is 2 + 12 =
        // 14.
        const int baseline = (height() - plain.height()) / 2 + plain.ascent();
        int x = 0;
        int room = width();
        // Draws one piece at x, then moves x on and shrinks the room. In a width of 200, a lead of
        // 80 leaves 120; a name of 150 is then cut to fit 120 and the body is not drawn.
        auto draw = [&](const QString &text, const QFont &face, const QFontMetrics &metrics) {
            if (room <= 0 || text.isEmpty())
                return;
            const QString shown = metrics.elidedText(text, Qt::ElideRight, room);
            painter.setFont(face);
            painter.drawText(x, baseline, shown);
            const int used = metrics.horizontalAdvance(shown);
            x += used;
            // A piece that had to be cut ends the line: with no room left, the calls after it
            // return at once.
            room = shown == text ? room - used : 0;
        };
        draw(lead, font(), plain);
        draw(m_name, bold, strong);
        draw(m_rest, font(), plain);
    }

private:
    QString m_name;
    QString m_rest;
};

// The accent-filled send button with its paper plane, faint while there is nothing to send.
class SendButton final : public QAbstractButton {
public:
    explicit SendButton(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("sendButton"));
        setFixedSize(28, 26);
        setCursor(Qt::PointingHandCursor);
        // Tab can reach the button, but a click leaves the keyboard focus where it is, so the user
        // can go on writing after sending.
        setFocusPolicy(Qt::TabFocus);
        setToolTip(QStringLiteral("Send (Return)"));
        setAccessibleName(QStringLiteral("Send"));
        setProperty("symbol", QStringLiteral("paperplane.fill"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::Highlight);
        fill.setAlphaF(isEnabled() ? (isDown() ? 0.8 : 1.0) : 0.35);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 7, 7);
        const QRect glyph(QPoint((width() - 14) / 2, (height() - 14) / 2), QSize(14, 14));
        Icons::icon(QStringLiteral("paperplane.fill"), Qt::white).paint(&painter, glyph);
        // QAbstractButton paints nothing of its own, so this ring is the sign of keyboard focus.
        // The inset of 1 keeps the 2-pixel stroke inside the button.
        if (hasFocus()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(palette().color(QPalette::Highlight).lighter(140), 2));
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
        }
    }
};

QToolButton *composerSquareButton(const QString &symbol, const QString &help, const QString &name, QWidget *parent)
{
    QToolButton *button = ConversationBits::symbolButton(symbol, help, parent);
    button->setObjectName(name);
    button->setFixedSize(26, 26);
    button->setIconSize(QSize(17, 17));
    return button;
}

} // namespace

// Navigation and uploads may both be null, and both are held as QPointers, so the methods test
// them at each use. The widgets must be built before the refresh calls at the end, which
// dereference them without a check.
Composer::Composer(ChatNavigation *navigation, Conversation conversation, Uploads *uploads,
                   QList<MentionPerson> people, QWidget *parent)
    : QWidget(parent), m_navigation(navigation), m_conversation(std::move(conversation)), m_uploads(uploads),
      m_people(std::move(people))
{
    setObjectName(QStringLiteral("composer"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 2, 16, 14);
    column->setSpacing(6);
    column->addWidget(buildReplyBanner());
    column->addWidget(buildBox());

    ImageCache *images = navigation && navigation->images() ? navigation->images() : ImageCache::shared();
    // The list starts as a child of the composer; placeMentions() moves it into the window once
    // there is one around the composer.
    m_mentions = new MentionList(images, this);
    m_mentions->hide();
    m_mentions->pick = [this](const MentionPerson &person) { pick(person); };

    // Uploads start, finish and fail while the user does nothing here. refreshUploads() also
    // redoes the send button, which depends on whether uploads are busy or ready.
    if (m_uploads) {
        connect(m_uploads, &Uploads::itemsChanged, this, &Composer::refreshUploads);
        connect(m_uploads, &Uploads::errorChanged, this, &Composer::refreshUploads);
    }
    if (navigation)
        connect(navigation, &ChatNavigation::chatChanged, this, &Composer::refreshSend);
    if (navigation && navigation->settings())
        connect(navigation->settings(), &AppSettings::textScaleChanged, this, &Composer::applyTextScale);

    // The member is assigned to itself, which changes nothing; the call is made for the
    // placeholder it sets.
    setConversation(m_conversation);
    applyTextScale();
    refreshUploads();
    refreshReply();
    refreshSend();
}

// The typing timer's callback captures this composer, so the wait is cancelled first. A list that
// is still a child is deleted by QWidget, but one moved into the window would outlive the composer
// while its pick callback still points here.
Composer::~Composer()
{
    stopTypingWait();
    // The list may float in the window rather than in the composer.
    if (m_mentions && m_mentions->parent() != this)
        delete m_mentions;
}

QWidget *Composer::buildReplyBanner()
{
    m_replyBanner = new ComposerPanel(8, false, this);
    m_replyBanner->setObjectName(QStringLiteral("replyBanner"));
    auto *symbol = new QLabel(m_replyBanner);
    // refreshReply() looks the label up by this name and uses the result unchecked, so the two
    // strings must stay the same.
    symbol->setObjectName(QStringLiteral("replySymbol"));
    symbol->setProperty("symbol", QStringLiteral("arrowshape.turn.up.left"));
    symbol->setFixedSize(14, 14);
    m_replyText = new ReplyLine(m_replyBanner);
    auto *cancel = ConversationBits::symbolButton(QStringLiteral("xmark.circle.fill"), QStringLiteral("Cancel reply"),
                                                  m_replyBanner);
    cancel->setObjectName(QStringLiteral("cancelReply"));
    connect(cancel, &QToolButton::clicked, this, [this] { setReplyTo(std::nullopt); });

    auto *row = new QHBoxLayout(m_replyBanner);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(8);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    row->addWidget(m_replyText, 1, Qt::AlignVCenter);
    row->addWidget(cancel, 0, Qt::AlignVCenter);
    return m_replyBanner;
}

QWidget *Composer::buildBox()
{
    auto *box = new ComposerPanel(12, true, this);
    box->setObjectName(QStringLiteral("composerBox"));

    m_uploadList = new UploadList(m_uploads, m_conversation.id, m_navigation, box);
    m_uploadDivider = ConversationBits::divider(Qt::Horizontal, box);

    m_attach = composerSquareButton(QStringLiteral("paperclip"), QStringLiteral("Attach files"),
                                    QStringLiteral("attachButton"), box);
    connect(m_attach, &QToolButton::clicked, this, &Composer::attach);
    // Enabled where the emoji picker is attached: a click opens it beside the button, and its
    // pick goes to insertEmoji().
    m_emoji = composerSquareButton(QStringLiteral("face.smiling"), QStringLiteral("Emoji"),
                                   QStringLiteral("emojiButton"), box);
    connect(m_emoji, &QToolButton::clicked, this, &Composer::togglePicker);

    m_text = new ComposerTextView(box);
    // The text view offers its plain keys here before acting on them. A false result hands the key
    // back for the view's normal handling.
    m_text->onKey = [this](ComposerKey key) { return handleKey(key); };
    m_text->onPasteFiles = [this](const QMimeData *data) { return paste(data); };
    // This is the view's own signal, sent after the character limit has been applied, so
    // textChanged() does not see text that is about to be cut.
    connect(m_text, &ComposerTextView::edited, this, &Composer::textChanged);
    // Moving the caret into or out of a mention changes the query without changing the text, so
    // caret moves refresh the list too.
    connect(m_text, &QPlainTextEdit::cursorPositionChanged, this, &Composer::refreshMentions);

    m_send = new SendButton(box);
    connect(m_send, &QAbstractButton::clicked, this, &Composer::send);

    auto *textSlot = new QVBoxLayout;
    textSlot->setContentsMargins(0, 2, 0, 2);
    textSlot->addWidget(m_text);

    auto *input = new QHBoxLayout;
    input->setContentsMargins(6, 6, 6, 6);
    input->setSpacing(4);
    // The buttons are aligned to the bottom so that they stay beside the last line while the text
    // field grows upwards.
    input->addWidget(m_attach, 0, Qt::AlignBottom);
    input->addWidget(m_emoji, 0, Qt::AlignBottom);
    input->addLayout(textSlot, 1);
    input->addWidget(m_send, 0, Qt::AlignBottom);

    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_uploadList);
    column->addWidget(m_uploadDivider);
    column->addLayout(input);
    return box;
}

MentionList *Composer::mentionList() const
{
    return m_mentions;
}

Uploads *Composer::uploads() const
{
    return m_uploads;
}

QAbstractButton *Composer::attachButton() const
{
    return m_attach;
}

QAbstractButton *Composer::emojiButton() const
{
    return m_emoji;
}

QAbstractButton *Composer::sendButton() const
{
    return m_send;
}

// Looked up at each use rather than kept, because the navigation can change its store or go away.
// Callers must expect null.
ChatStore *Composer::chat() const
{
    return m_navigation ? m_navigation->chat() : nullptr;
}

void Composer::setConversation(const Conversation &conversation)
{
    m_conversation = conversation;
    m_text->setPlaceholder(QStringLiteral("Message ") + m_conversation.title());
}

void Composer::setPeople(const QList<MentionPerson> &people)
{
    // An equal list is dropped here, which spares rebuilding the mention list. A shorter list may
    // leave m_mentionIndex past its end; the places that read the index limit it themselves.
    if (people == m_people)
        return;
    m_people = people;
    refreshMentions();
}

void Composer::setReplyTo(std::optional<Message> message)
{
    // Worked out before the message is moved from. A newer record of the message already being
    // answered has the same id, so it updates the banner without taking the focus.
    const bool newTarget = message && (!m_replyTo || m_replyTo->id != message->id);
    // Clearing when nothing is set does nothing and sends no signal, which lets send() clear the
    // reply without checking first.
    if (!message && !m_replyTo)
        return;
    m_replyTo = std::move(message);
    refreshReply();
    // Sent after the member and the banner are up to date, so a slot that calls replyTo() gets the
    // new value.
    Q_EMIT replyToChanged(m_replyTo);
    if (newTarget)
        focusText();
}

QString Composer::text() const
{
    return m_text->text();
}

int Composer::caret() const
{
    return m_text->caret();
}

std::optional<std::pair<QString, qsizetype>> Composer::query() const
{
    // A dismissed list counts as no query at all, so options() is empty and pick() does nothing
    // until the next change of the text lifts the flag.
    if (m_mentionsDismissed)
        return std::nullopt;
    return Mentions::query(text(), caret());
}

QList<MentionPerson> Composer::options() const
{
    const auto current = query();
    if (!current)
        return {};
    return Mentions::options(current->first, m_people);
}

// White space alone is not enough to send, but finished attachments without text are. An upload in
// progress blocks sending even when there is text. send() repeats these tests, so the two must
// change together.
bool Composer::canSend() const
{
    if (!chat() || (m_uploads && m_uploads->busy()))
        return false;
    return !text().trimmed().isEmpty() || (m_uploads && !m_uploads->ready().isEmpty());
}

// There are two key tables. While people are offered for a mention, the keys work the list and do
// not reach the second table; otherwise they send, cancel the reply or ask to edit.
bool Composer::handleKey(ComposerKey key)
{
    const QList<MentionPerson> shown = options();
    const int count = static_cast<int>(shown.size());
    if (count > 0) {
        // The stored index may lie past the end after the people have changed, so it is limited
        // before it is used to read the list.
        const int active = std::min(m_mentionIndex, count - 1);
        switch (key) {
        case ComposerKey::enter:
        case ComposerKey::tab:
            pick(shown[active]);
            return true;
        case ComposerKey::up:
            // Adding count before the remainder keeps the result from going negative: with 3
            // people and the first one active, (0 + 3 - 1) % 3 gives 2, the last. Down from 2
            // gives (2 + 1) % 3 = 0.
            m_mentionIndex = (active + count - 1) % count;
            refreshMentions();
            return true;
        case ComposerKey::down:
            m_mentionIndex = (active + 1) % count;
            refreshMentions();
            return true;
        case ComposerKey::escape:
            // The first Escape closes the list and leaves the reply alone; the next one finds no
            // options and cancels the reply below.
            m_mentionsDismissed = true;
            refreshMentions();
            return true;
        }
    }
    switch (key) {
    case ComposerKey::enter:
        // Handled even when there is nothing to send: Return never breaks the line.
        send();
        return true;
    case ComposerKey::escape:
        if (!m_replyTo)
            return false;
        setReplyTo(std::nullopt);
        return true;
    case ComposerKey::up:
        // With text in the field, Up is left to the view so that it can move the caret between
        // lines.
        if (!text().isEmpty())
            return false;
        if (const std::optional<Message> own = lastOwnMessage()) {
            Q_EMIT editLastRequested(*own);
            return true;
        }
        return false;
    // Without a list both keys go back to the view, where Tab is text input because
    // setTabChangesFocus() is off.
    case ComposerKey::tab:
    case ComposerKey::down:
        return false;
    }
    return false;
}

// Walks from the end of the list, so it relies on the store giving messages oldest first. Messages
// that are pending, deleted or made by the system are passed over.
std::optional<Message> Composer::lastOwnMessage() const
{
    ChatStore *store = chat();
    if (!store)
        return std::nullopt;
    const QList<Message> messages = store->messages(m_conversation.id);
    for (auto it = messages.crbegin(); it != messages.crend(); ++it)
        if (it->sender.id == store->me().id && !it->pending && !it->deleted && !it->system)
            return *it;
    return std::nullopt;
}

// Tries the richest form first: local files, PNG bytes, then other images. False means nothing was
// attached, and the text view then inserts the clipboard's text, if it has any.
bool Composer::paste(const QMimeData *data)
{
    if (!data || !m_uploads)
        return false;
    // Files come before pictures, so a clipboard that holds both a file and an image attaches the
    // file itself.
    const QStringList files = Uploads::localFiles(data);
    if (!files.isEmpty()) {
        m_uploads->add(files, chat(), m_conversation.id);
        return true;
    }
    const QString png = QStringLiteral("image/png");
    // PNG data is handed over as it is, without decoding it and encoding it again.
    if (data->hasFormat(png)) {
        m_uploads->add(data->data(png), Uploads::pastedImageName, png, chat(), m_conversation.id);
        return true;
    }
    // Other pictures (TIFF, or an image the clipboard holds decoded) are sent as PNG.
    QImage image;
    if (data->hasFormat(QStringLiteral("image/tiff")))
        image = QImage::fromData(data->data(QStringLiteral("image/tiff")));
    // Reached for a clipboard without TIFF and also when the TIFF could not be decoded, so the
    // decoded image serves as a second chance.
    if (image.isNull() && data->hasImage())
        image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull())
        return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return false;
    m_uploads->add(bytes, Uploads::pastedImageName, png, chat(), m_conversation.id);
    return true;
}

void Composer::textChanged()
{
    // Must come before options() is called: with the flag still set, options() would be empty and
    // the index would drop to 0.
    m_mentionsDismissed = false;
    const int count = static_cast<int>(options().size());
    // Keeps the highlight inside a list that shrank: index 4 with 2 people left becomes 1. With
    // nobody left, max(-1, 0) makes it 0 rather than -1.
    m_mentionIndex = std::min(m_mentionIndex, std::max(count - 1, 0));
    refreshMentions();
    refreshSend();
    // An emptied field does not signal typing. send() relies on this, because clearing the text
    // runs this method before the message has gone out.
    if (text().isEmpty() || m_typingRecently)
        return;
    ChatStore *store = chat();
    if (!store)
        return;
    // Limits the signals: a change at 0 s sends one, changes at 1 s and 2 s are silent, and one at
    // 3.5 s sends the next.
    m_typingRecently = true;
    // The timers are kept with the id, so the wait is cancelled on the object that started it even
    // if the navigation has changed its store since.
    m_typingTimers = store->timers();
    m_typingWait = m_typingTimers->after(typingInterval, [this] {
        // The wait is over, so its id is dropped and stopTypingWait() will not cancel it later.
        m_typingWait = 0;
        m_typingRecently = false;
    });
    store->setTyping(m_conversation.id, true);
}

void Composer::stopTypingWait()
{
    if (m_typingWait && m_typingTimers)
        m_typingTimers->cancel(m_typingWait);
    m_typingWait = 0;
    m_typingRecently = false;
}

void Composer::send()
{
    // Without a store the message could go nowhere: it stays in the field.
    ChatStore *store = chat();
    // Checked again here because Return calls send() without asking whether the button is enabled.
    if (!store || (m_uploads && m_uploads->busy()))
        return;
    const QString trimmed = text().trimmed();
    const QList<Attachment> attachments = m_uploads ? m_uploads->ready() : QList<Attachment>();
    if (trimmed.isEmpty() && attachments.isEmpty())
        return;
    // The body, mentions, reply and attachments are all gathered before anything is cleared, since
    // the clearing below empties their sources. Spaces are trimmed first so that they do not use
    // up the limit.
    const QString body = Graphemes::prefix(trimmed, ComposerTextView::characterLimit);
    // Mentions are worked out from the final body, after the cut, and while m_picked still holds
    // the names.
    const QStringList mentions = Mentions::ids(body, m_picked);
    const std::optional<QString> reply = m_replyTo ? std::optional(m_replyTo->id) : std::nullopt;

    m_picked.clear();
    // Runs textChanged() before it returns, by way of the view's edited signal.
    m_text->replaceText(QString(), 0);
    if (m_uploads)
        m_uploads->clear();
    setReplyTo(std::nullopt);
    // The next keystroke signals typing at once.
    stopTypingWait();
    // Withdraws the typing signal before the message is handed over.
    store->setTyping(m_conversation.id, false);
    // A QCoro task starts running when the coroutine is called and goes on after the task object
    // is dropped, so nothing is awaited and the composer is already free for the next message.
    QCoro::Task<> sending = store->send(m_conversation.id, body, std::nullopt, reply, attachments, mentions);
    Q_UNUSED(sending);
}

void Composer::pick(const MentionPerson &person)
{
    // The mention may be gone by the time someone is picked, for example when the caret has left
    // it; then there is no text to replace.
    const auto current = query();
    if (!current)
        return;
    const bool everyone = person == MentionPerson::everyone();
    const QString token = everyone ? QStringLiteral("@everyone ") : QLatin1Char('@') + person.name + QLatin1Char(' ');
    // The id is remembered because the text holds just the name; send() turns names back into ids
    // with this table. Everyone is no single person and is left out.
    if (!everyone)
        m_picked.insert(person.id, person.name);
    const QString whole = text();
    const qsizetype start = current->second;
    const qsizetype end = std::min<qsizetype>(caret(), whole.size());
    // Replaces the text from the "@" up to the caret. For "hi @an" with the caret at 6 and start
    // at 3, picking Anna gives "hi " + "@Anna " and puts the caret at 3 + 6 = 9.
    const QString replaced = whole.left(start) + token + whole.mid(end);
    m_text->replaceText(replaced, static_cast<int>(start + token.size()));
    m_mentionIndex = 0;
    // Needed after the index is reset: the refreshes set off by replaceText() still used the old
    // index.
    refreshMentions();
}

void Composer::attach()
{
    const SuiteFiles::Dialogs &dialogs = SuiteFiles::dialogs();
    if (!dialogs.chooseFilesToOpen || !m_uploads)
        return;
    const QPointer<Composer> self(this);
    const QStringList files = dialogs.chooseFilesToOpen(this, QStringLiteral("Attach"));
    // The dialog runs its own event loop: the composer may be gone when it returns.
    if (!self)
        return;
    // Writing goes on in the text, not on the button that opened the dialog.
    focusText();
    // The uploads may also have gone while the dialog was open, so they are tested a second time.
    // The focus has already been asked for, so cancelling the dialog returns to the text as well.
    if (!m_uploads || files.isEmpty())
        return;
    m_uploads->add(files, chat(), m_conversation.id);
}

EmojiPicker *Composer::picker() const
{
    return m_picker;
}

void Composer::togglePicker()
{
    if (m_picker) {
        m_picker->close();
        return;
    }
    auto *picker = new EmojiPicker(m_navigation ? m_navigation->settings() : nullptr, this);
    // Closing destroys the picker, and m_picker, being a QPointer, then turns null by itself. That
    // is how togglePicker() knows that none is open.
    picker->setAttribute(Qt::WA_DeleteOnClose);
    m_picker = picker;
    // A pick closes the pop-up and goes in place of the selection.
    connect(picker, &EmojiPicker::picked, this, [this, picker](const QString &emoji) {
        // Deletion on close goes through the event loop, so the picker still exists while its own
        // signal is being handled.
        picker->close();
        insertEmoji(emoji);
    });
    picker->popUp(m_emoji);
}

void Composer::insertEmoji(const QString &emoji)
{
    m_text->setFocus(Qt::OtherFocusReason);
    // Goes through the document like typed text, so the character limit, the mention list and the
    // send button all follow.
    m_text->insertPlainText(emoji);
}

void Composer::focusText()
{
    const QPointer<ComposerTextView> text = m_text;
    // Visibility is tested when the call runs, not when it is queued. With the composer as
    // context, the call is dropped if the composer is destroyed first.
    QTimer::singleShot(0, this, [text] {
        if (text && text->isVisible())
            text->setFocus(Qt::OtherFocusReason);
    });
}

void Composer::refreshMentions()
{
    if (!m_mentions)
        return;
    const QList<MentionPerson> shown = options();
    if (shown.isEmpty()) {
        m_mentions->hide();
        return;
    }
    // The options go in before the placing, because placeMentions() counts the list's height
    // upwards from the composer's top edge.
    m_mentions->setOptions(shown, std::min(m_mentionIndex, static_cast<int>(shown.size()) - 1));
    placeMentions();
    // While the composer is hidden the list is prepared but not shown; showEvent() calls this
    // again.
    if (isVisible()) {
        m_mentions->show();
        m_mentions->raise();
    }
}

void Composer::placeMentions()
{
    if (!m_mentions)
        return;
    // The list floats over whatever stands above the composer, so it lives in the window.
    QWidget *host = window() != this ? window() : this;
    if (m_mentions->parentWidget() != host) {
        // setParent() hides a widget, which is why refreshMentions() places the list first and
        // shows it afterwards. The event filter moves along from the old window to the new one.
        m_mentions->setParent(host);
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = host != this ? host : nullptr;
        if (m_watchedWindow)
            m_watchedWindow->installEventFilter(this);
    }
    const QPoint origin = host == this ? QPoint(0, 0) : mapTo(host, QPoint(0, 0));
    // The list grows upwards from a fixed gap. With the composer at (20, 500) in the window and a
    // list 120 high, it goes to x = 20 + 60 = 80 and y = 500 - 6 - 120 = 374.
    m_mentions->move(origin.x() + mentionIndent, origin.y() - mentionGap - m_mentions->height());
}

void Composer::refreshSend()
{
    m_send->setEnabled(canSend());
}

void Composer::refreshUploads()
{
    const bool items = m_uploads && !m_uploads->items().isEmpty();
    // An error keeps the list on screen even with no items left, so that a refused file is still
    // explained.
    const bool shown = items || (m_uploads && m_uploads->error());
    m_uploadList->setVisible(shown);
    m_uploadDivider->setVisible(shown);
    m_attach->setEnabled(!m_uploads || m_uploads->items().size() < Uploads::itemLimit);
    refreshSend();
}

void Composer::refreshReply()
{
    auto *symbol = m_replyBanner->findChild<QLabel *>(QStringLiteral("replySymbol"));
    // The pixmap has its colour baked in, so it is drawn anew here; changeEvent() calls this
    // method when the palette changes.
    symbol->setPixmap(Icons::icon(QStringLiteral("arrowshape.turn.up.left"), Theme::secondaryText(palette()))
                          .pixmap(14, 14));
    if (m_replyTo)
        static_cast<ReplyLine *>(m_replyText)->setParts(m_replyTo->sender.name, m_replyTo->body);
    m_replyBanner->setVisible(m_replyTo.has_value());
}

void Composer::applyTextScale()
{
    const double scale = m_navigation && m_navigation->settings() ? m_navigation->settings()->textScale() : 1.0;
    m_text->setFontPoints(ComposerTextView::basePoints * scale);
}

void Composer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Brings back the list that hideEvent() took away, if a mention is still being typed at the
    // caret.
    refreshMentions();
    focusText();
}

void Composer::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The list usually belongs to the window, so it does not disappear with the composer and has
    // to be hidden by hand.
    if (m_mentions)
        m_mentions->hide();
}

void Composer::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // No layout manages the list, so it has to be moved along whenever the composer moves or
    // changes size.
    placeMentions();
}

void Composer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeMentions();
}

void Composer::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        Shade::refresh(this);
        refreshReply();
    }
}

bool Composer::eventFilter(QObject *watched, QEvent *event)
{
    // A filter sees the event before the window has handled it. Waiting one turn lets the layout
    // settle, so the list is placed from the composer's new position.
    if (watched == m_watchedWindow && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        QTimer::singleShot(0, this, &Composer::placeMentions);
    return QWidget::eventFilter(watched, event);
}
