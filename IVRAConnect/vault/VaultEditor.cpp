// VaultEditor: the fields bound to the edited secret, the generator panel and the save.
#include "vault/VaultEditor.h"

#include <QAbstractTextDocumentLayout>
#include <QBoxLayout>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>
#include <QTextDocument>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "vault/Totp.h"
#include "vault/VaultCrypto.h"
#include "viewkit/ActionOutcome.h"
#include "viewkit/Buttons.h"
#include "viewkit/ErrorText.h"
#include "viewkit/Icons.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"
#include "viewkit/ToggleSwitch.h"

namespace {

const QString badKeyText = QStringLiteral(
    "That authenticator key is not valid. Paste the setup key or the otpauth:// link the website shows.");
const QString keyHint = QStringLiteral(
    "The setup key or otpauth:// link a website shows when you turn on two-step sign-in. IVRA then shows its "
    "30-second codes here, worked out on this computer.");

// A rounded, faintly filled group behind rows of fields, as grouped forms draw them.
class VaultFormGroup final : public QWidget {
public:
    explicit VaultFormGroup(QWidget *parent) : QWidget(parent) { }

protected:
    // The outline is drawn one unit wide and centred on its path, so the half-unit inset keeps the
    // whole stroke inside the widget. In a widget 100 wide the left edge runs along 0.5 and covers
    // 0 to 1, the right edge along 99.5 and covers 99 to 100. The colours are read from the
    // palette at every paint, so nothing has to be kept in step with it.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.fillPath(shape, Theme::quaternaryFill(palette()));
        painter.setPen(QPen(Theme::separator(palette()), 1));
        painter.drawPath(shape);
    }
};

// Notes: plain text that grows downwards from three to ten lines, then scrolls.
class VaultNotesField final : public QPlainTextEdit {
public:
    static constexpr int fewestLines = 3;
    static constexpr int mostLines = 10;

    // The field sets its own height, so the vertical policy is Fixed. Wrapping at the widget's
    // width, with no horizontal scroll bar, makes the line count depend on the width as well as on
    // the text. Tab moves on to the next control instead of typing a tab.
    explicit VaultNotesField(QWidget *parent) : QPlainTextEdit(parent)
    {
        setTabChangesFocus(true);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(this, &QPlainTextEdit::textChanged, this, [this] { fit(); });
        fit();
    }

    // The lines the text takes at the present width (a plain-text layout counts its height in lines).
    int lines() const { return int(std::ceil(document()->documentLayout()->documentSize().height())); }

protected:
    // A new width wraps the text differently, so the height is worked out again. The base class
    // goes first, because the line count has to come from the layout at the new width.
    void resizeEvent(QResizeEvent *event) override
    {
        QPlainTextEdit::resizeEvent(event);
        fit();
    }

private:
    // Turns the line count into a fixed pixel height: 1 line is shown as 3, 7 as 7, and 25 as 10
    // with the rest scrolled. The document margin counts twice, for top and bottom. With a line
    // spacing of 16, a document margin of 4 and contents margins of 1, three lines take 48 + 8 + 2
    // = 58.
    void fit()
    {
        const int shown = std::clamp(lines(), fewestLines, mostLines);
        const QMargins margins = contentsMargins();
        const int height = shown * fontMetrics().lineSpacing() + 2 * int(document()->documentMargin())
                           + margins.top() + margins.bottom();
        // Setting the height brings another resize event, which calls this method again; the
        // second pass finds the height already right and stops here.
        if (height != this->height())
            setFixedHeight(height);
    }
};

QLineEdit *formField(const QString &name, const QString &title, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setAccessibleName(title);
    return field;
}

} // namespace

// The widgets are built before any state is applied, and that order matters: load writes to every
// field and ends by enabling or disabling the Save button, which buildFooter creates, while
// setGenerating and setShow need the panel, password field and eye button made within buildFields.
// The form starts with the panel closed and the password hidden.
VaultEditor::VaultEditor(QString title, VaultSecret initial, Save save, std::function<void()> cancel,
                         QWidget *parent)
    : QWidget(parent), m_initial(std::move(initial)), m_save(std::move(save)), m_cancel(std::move(cancel))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("title"));
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(Theme::font(Theme::TextStyle::headline, QFont::DemiBold));
    column->addWidget(heading);
    column->addWidget(buildFields());

    m_problemText = new ErrorText(QString(), this);
    m_problemText->setObjectName(QStringLiteral("problem"));
    m_problemText->hide();
    column->addWidget(m_problemText);
    column->addWidget(buildFooter());
    column->addStretch(1);

    load(m_initial);
    setGenerating(false);
    setShow(false);
    Shade::refresh(this);
}

// An empty name is blank too, since all_of holds for an empty range. The test goes by Unicode
// category, so a no-break space also counts: "" and " \t" are blank, " a" and "\n" are not.
bool VaultEditor::isBlankName(const QString &name)
{
    // Spaces and tabs count as blank; line breaks do not.
    const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    return std::all_of(name.cbegin(), name.cend(), blank);
}

// Lays out the rows, then connects each field to its member of m_secret. The connections come last
// because m_password does not exist until buildPasswordRow has run.
QWidget *VaultEditor::buildFields()
{
    auto *group = new VaultFormGroup(this);
    auto *form = new QFormLayout(group);
    form->setContentsMargins(14, 12, 14, 12);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(10);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_name = formField(QStringLiteral("name"), QStringLiteral("Name"), group);
    m_folder = formField(QStringLiteral("folder"), QStringLiteral("Folder (optional)"), group);
    m_username = formField(QStringLiteral("username"), QStringLiteral("Username or email"), group);
    m_url = formField(QStringLiteral("website"), QStringLiteral("Website"), group);
    m_url->setPlaceholderText(QStringLiteral("https://"));
    form->addRow(QStringLiteral("Name"), m_name);
    form->addRow(QStringLiteral("Folder (optional)"), m_folder);
    form->addRow(QStringLiteral("Username or email"), m_username);
    form->addRow(QStringLiteral("Website"), m_url);
    form->addRow(QStringLiteral("Password"), buildPasswordRow());
    // The empty label puts the generator in the field column, directly under the password it can
    // replace.
    form->addRow(QString(), buildGenerator());

    m_totp = formField(QStringLiteral("totp"), QStringLiteral("Authenticator key (optional)"), group);
    auto *keyColumn = new QVBoxLayout();
    keyColumn->setSpacing(4);
    keyColumn->addWidget(m_totp);
    auto *hint = new QLabel(keyHint, group);
    hint->setObjectName(QStringLiteral("totpHint"));
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    hint->setFont(Theme::font(Theme::TextStyle::caption));
    Shade::set(hint, Shade::secondary);
    keyColumn->addWidget(hint);
    form->addRow(QStringLiteral("Authenticator key (optional)"), keyColumn);

    m_notes = new VaultNotesField(group);
    m_notes->setObjectName(QStringLiteral("notes"));
    m_notes->setAccessibleName(QStringLiteral("Notes"));
    form->addRow(QStringLiteral("Notes"), m_notes);
    // The label was made by addRow from a string, so it is a QLabel and the cast holds. Top
    // alignment keeps it beside the first line while the notes grow.
    if (auto *notesLabel = form->labelForField(m_notes))
        static_cast<QLabel *>(notesLabel)->setAlignment(Qt::AlignRight | Qt::AlignTop);

    // Copies each edit of a field straight into the given member, so m_secret is current after
    // every keystroke and saving need not read the widgets. Edits are ignored while load fills the
    // fields, as m_secret already holds the full values then. Of these members, the name alone
    // decides whether Save is enabled.
    const auto bind = [this](QLineEdit *field, QString VaultSecret::*member) {
        connect(field, &QLineEdit::textChanged, this, [this, member](const QString &text) {
            if (m_loading)
                return;
            m_secret.*member = text;
            if (member == &VaultSecret::name)
                updateSave();
        });
    };
    bind(m_name, &VaultSecret::name);
    bind(m_folder, &VaultSecret::folder);
    bind(m_username, &VaultSecret::username);
    bind(m_url, &VaultSecret::url);
    bind(m_password, &VaultSecret::password);
    bind(m_totp, &VaultSecret::totp);
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        if (m_loading)
            return;
        // The raw text keeps no-break spaces, which the plain text would turn into spaces.
        QString text = m_notes->document()->toRawText();
        // Raw text separates paragraphs with U+2029 and breaks within a paragraph with U+2028.
        // Both become a newline, so two paragraphs "a" and "b" are stored as "a\nb".
        text.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
        m_secret.notes = text;
    });
    return group;
}

QWidget *VaultEditor::buildPasswordRow()
{
    auto *row = new QWidget(this);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    m_password = formField(QStringLiteral("password"), QStringLiteral("Password"), row);
    m_eye = new QToolButton(row);
    m_eye->setObjectName(QStringLiteral("showPassword"));
    m_eye->setAutoRaise(true);
    // The button can be reached with Tab but takes no focus on a click, so the cursor stays in the
    // password field when the text is shown or hidden.
    m_eye->setFocusPolicy(Qt::TabFocus);
    connect(m_eye, &QToolButton::clicked, this, [this] { setShow(!m_show); });
    auto *generate = new QPushButton(QStringLiteral("Generate"), row);
    generate->setObjectName(QStringLiteral("generate"));
    // This is the one place that opens the panel, and it draws a password at once, so "Use this
    // password" never meets an empty m_generated.
    connect(generate, &QPushButton::clicked, this, [this] {
        setGenerating(!m_generating);
        draw();
    });
    line->addWidget(m_password, 1);
    line->addWidget(m_eye);
    line->addWidget(generate);
    return row;
}

// The controls change m_length and m_symbols and then call draw, so the password on show matches
// the settings on show. Nothing here touches the edited secret; that happens in usePassword.
QWidget *VaultEditor::buildGenerator()
{
    m_generator = new QWidget(this);
    m_generator->setObjectName(QStringLiteral("generator"));
    auto *panel = new QVBoxLayout(m_generator);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(6);

    m_generatedText = new QLabel(m_generator);
    m_generatedText->setObjectName(QStringLiteral("generated"));
    // Plain text shows symbols in the password as they are, never read as markup.
    m_generatedText->setTextFormat(Qt::PlainText);
    m_generatedText->setFont(Theme::monospaced(Theme::TextStyle::body));
    m_generatedText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_generatedText->setWordWrap(true);
    panel->addWidget(m_generatedText);

    auto *controls = new QHBoxLayout();
    controls->setSpacing(10);
    m_lengthLabel = new QLabel(m_generator);
    m_lengthLabel->setObjectName(QStringLiteral("lengthLabel"));
    // Wide enough for the longest length, so that the slider does not move as the number changes.
    m_lengthLabel->setMinimumWidth(m_lengthLabel->fontMetrics().horizontalAdvance(QStringLiteral("Length 00")));
    m_lengthSlider = new QSlider(Qt::Horizontal, m_generator);
    m_lengthSlider->setObjectName(QStringLiteral("length"));
    m_lengthSlider->setAccessibleName(QStringLiteral("Length"));
    m_lengthSlider->setRange(shortestPassword, longestPassword);
    m_lengthSlider->setSingleStep(1);
    m_lengthSlider->setPageStep(4);
    m_lengthSlider->setValue(m_length);
    m_lengthSlider->setMinimumWidth(80);
    // Connected after the range and value are set. A new slider stands at 0, and setRange moves it
    // to 12; with the connection already in place, that would overwrite the starting m_length of
    // 20. It also means the label's first text has to be set by hand below.
    connect(m_lengthSlider, &QSlider::valueChanged, this, [this](int value) {
        m_length = value;
        m_lengthLabel->setText(QStringLiteral("Length %1").arg(value));
        draw();
    });
    m_lengthLabel->setText(QStringLiteral("Length %1").arg(m_length));

    m_symbolsSwitch = new ToggleSwitch(QStringLiteral("Symbols"), m_generator);
    m_symbolsSwitch->setObjectName(QStringLiteral("symbols"));
    m_symbolsSwitch->setChecked(m_symbols);
    // m_symbols holds the setting and the switch is set from it, so the two agree whatever the
    // click itself did to the switch.
    connect(m_symbolsSwitch, &ToggleSwitch::clicked, this, [this] {
        m_symbols = !m_symbols;
        m_symbolsSwitch->setChecked(m_symbols);
        draw();
    });
    auto *another = new QPushButton(QStringLiteral("New one"), m_generator);
    another->setObjectName(QStringLiteral("newOne"));
    connect(another, &QPushButton::clicked, this, [this] { draw(); });
    auto *use = new QPushButton(QStringLiteral("Use this password"), m_generator);
    use->setObjectName(QStringLiteral("usePassword"));
    connect(use, &QPushButton::clicked, this, [this] { usePassword(); });

    controls->addWidget(m_lengthLabel);
    controls->addWidget(m_lengthSlider, 1);
    controls->addWidget(m_symbolsSwitch);
    controls->addWidget(another);
    controls->addWidget(use);
    panel->addLayout(controls);
    return m_generator;
}

QWidget *VaultEditor::buildFooter()
{
    auto *row = new QWidget(this);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    m_saveButton = new ProminentButton(QStringLiteral("Save"), row);
    m_saveButton->setObjectName(QStringLiteral("save"));
    connect(m_saveButton, &QPushButton::clicked, this, [this] { startSave(); });
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), row);
    cancel->setObjectName(QStringLiteral("cancel"));
    // The cancel action may be an empty function, and calling an empty std::function throws, hence
    // the test.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (m_cancel)
            m_cancel();
    });
    line->addWidget(m_saveButton);
    line->addWidget(cancel);
    line->addStretch(1);
    return row;
}

// Spontaneous show events come from the window system, for example when a minimised window is
// restored. They must not reload, or the user's edits would be lost. A show made by the program
// does drop earlier edits.
void VaultEditor::showEvent(QShowEvent *event)
{
    // Each time the form comes on screen it starts again from the secret it was given.
    if (!event->spontaneous())
        load(m_initial);
    QWidget::showEvent(event);
}

void VaultEditor::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
}

// Takes over the whole secret first, then fills the fields with m_loading set so that their change
// signals do not write back into it. The notes field still adjusts its height, as its own
// connection ignores that flag. Because the name's binding is silent too, updateSave has to be
// called at the end.
void VaultEditor::load(const VaultSecret &secret)
{
    // The fields show the secret; the secret itself, unknown keys included, is kept as given.
    m_secret = secret;
    m_loading = true;
    m_name->setText(secret.name);
    m_folder->setText(secret.folder);
    m_username->setText(secret.username);
    m_url->setText(secret.url);
    m_password->setText(secret.password);
    m_totp->setText(secret.totp);
    m_notes->setPlainText(secret.notes);
    m_loading = false;
    updateSave();
}

// The icon and accessible name tell what a click will do next, not the present state: a visible
// password has the crossed-out eye and "Hide password".
void VaultEditor::setShow(bool show)
{
    m_show = show;
    m_password->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password);
    Icons::apply(m_eye, show ? QStringLiteral("eye.slash") : QStringLiteral("eye"));
    m_eye->setAccessibleName(show ? QStringLiteral("Hide password") : QStringLiteral("Show password"));
}

void VaultEditor::setGenerating(bool generating)
{
    m_generating = generating;
    m_generator->setVisible(generating);
}

// Replaces the offered password and its display. The password field and m_secret stay as they are
// until usePassword.
void VaultEditor::draw()
{
    m_generated = VaultCrypto::generatePassword(m_length, m_symbols);
    m_generatedText->setText(m_generated);
}

// Setting the field's text is enough to change the secret, since the password binding carries it
// into m_secret. The password is then made visible so that the user sees what was put in.
void VaultEditor::usePassword()
{
    m_password->setText(m_generated);
    setGenerating(false);
    setShow(true);
}

// A value shows the message; nullopt clears the text and hides the label, so that no empty row is
// left in the layout.
void VaultEditor::setProblem(const std::optional<QString> &problem)
{
    m_problem = problem;
    m_problemText->setText(problem.value_or(QString()));
    m_problemText->setVisible(problem.has_value());
}

// m_busy has to change before updateSave, which reads it to decide whether the button is enabled.
void VaultEditor::setBusy(bool busy)
{
    m_busy = busy;
    m_saveButton->setBusy(busy);
    updateSave();
}

// Called after each change to either condition: by the name's binding and load for the name, by
// setBusy for a running save.
void VaultEditor::updateSave()
{
    m_saveButton->setEnabled(!isBlankName(m_secret.name) && !m_busy);
}

// Checks the form, then starts one save. The guard repeats the button's own conditions, so a
// second call during a save does nothing. A bad authenticator key stops here with a message and
// the form stays editable; an empty one is allowed, as the key is optional.
void VaultEditor::startSave()
{
    if (m_busy || isBlankName(m_secret.name))
        return;
    const QString key = m_secret.totp.trimmed();
    if (!key.isEmpty() && !Totp::parse(key)) {
        setProblem(badKeyText);
        return;
    }
    // The trimmed key goes into a copy. A key pasted with a trailing space is sent without it,
    // while the field and m_secret keep what the user typed.
    VaultSecret secret = m_secret;
    secret.totp = key;
    // Busy is set and the old message cleared before the task starts. A QCoro task runs at once up
    // to its first suspension, so a save that finishes immediately has already reset both by the
    // time runSave returns; setting them afterwards would leave the form busy for good.
    setBusy(true);
    setProblem(std::nullopt);
    // Dropping the task object does not stop the coroutine; it runs on by itself and reports
    // through setBusy and setProblem.
    QCoro::Task<> running = runSave(std::move(secret));
    Q_UNUSED(running);
}

// The secret is taken by value so that it lives in the coroutine's own frame, not in the form or
// in startSave, which returns while the save is still running.
QCoro::Task<> VaultEditor::runSave(VaultSecret secret)
{
    // Becomes null when the form is deleted. After the wait it has to be tested before any member
    // is used, because this may no longer exist.
    const QPointer<VaultEditor> self(this);
    // The action is held by the task, so the form may go (Cancel) while the save runs.
    const Save save = m_save;
    QCoro::Task<ActionOutcome> saving = outcomeOf(save, std::move(secret));
    const ActionOutcome outcome = co_await std::move(saving);
    if (!self)
        co_return;
    setBusy(false);
    // Success needs no step here, as startSave has already cleared the message. After a failure
    // the form is enabled again with the edits still in m_secret, so the user can try once more.
    if (outcome.failure)
        setProblem(outcome.failure);
}
