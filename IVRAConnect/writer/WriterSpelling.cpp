// WriterSpelling: one Hunspell dictionary for the process, opened on first use, and the highlighter
// that underlines the words it rejects in a text block.
#include "writer/WriterSpelling.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QSignalBlocker>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCharFormat>
#include <QTextDocument>
#include <algorithm>
#include <memory>

#include <hunspell/hunspell.h>

#include "writer/WriterStyle.h"

namespace {

constexpr auto spellingFolder = "/usr/share/hunspell";
// Plenty for the vocabulary of a long document; past it the cache starts again.
constexpr qsizetype spellingCacheLimit = 8192;

struct SpellingDictionary {
    Hunhandle *handle = nullptr;
    QStringEncoder encoder;
    // The scripts of the letters the dictionary tries in its suggestions (its TRY line); a word
    // in another script is not its language and is left alone. Empty: every word is checked.
    QSet<QChar::Script> scripts;
    QHash<QString, bool> correct;

    ~SpellingDictionary()
    {
        if (handle)
            Hunspell_destroy(handle);
    }
};

// Hunspell's name for the Windows code pages is not one that the converters know.
QByteArray spellingEncodingName(const char *hunspellName)
{
    QByteArray name(hunspellName ? hunspellName : "");
    if (name.startsWith("microsoft-cp"))
        name.replace(0, int(qstrlen("microsoft-cp")), "windows-");
    return name.isEmpty() ? QByteArrayLiteral("ISO-8859-1") : name;
}

QSet<QChar::Script> spellingScripts(const QString &affPath, const QByteArray &encoding)
{
    QFile file(affPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (!line.startsWith("TRY "))
            continue;
        QStringDecoder decoder(encoding.constData());
        const QString letters = decoder.decode(line.mid(4));
        QSet<QChar::Script> scripts;
        for (const uint c : letters.toUcs4()) {
            const QChar::Script script = QChar::script(c);
            if (QChar::isLetter(c) && script != QChar::Script_Common && script != QChar::Script_Inherited)
                scripts.insert(script);
        }
        return scripts;
    }
    return {};
}

// The user's locale first, then another region of its language, then US English.
QStringList spellingCandidates(const QDir &folder)
{
    const QString locale = QLocale::system().name();
    const QString language = locale.section(u'_', 0, 0);
    QStringList names {locale, language};
    const QStringList regions = folder.entryList({language + QStringLiteral("_*.aff")}, QDir::Files, QDir::Name);
    for (const QString &file : regions)
        names << file.chopped(4);
    names << QStringLiteral("en_US");
    names.removeDuplicates();
    return names;
}

std::unique_ptr<SpellingDictionary> openSpellingDictionary()
{
    const QDir folder(QString::fromLatin1(spellingFolder));
    for (const QString &name : spellingCandidates(folder)) {
        const QString aff = folder.filePath(name + QStringLiteral(".aff"));
        const QString dic = folder.filePath(name + QStringLiteral(".dic"));
        if (!QFileInfo(aff).isReadable() || !QFileInfo(dic).isReadable())
            continue;
        auto dictionary = std::make_unique<SpellingDictionary>();
        dictionary->handle = Hunspell_create(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
        if (!dictionary->handle)
            continue;
        const QByteArray encoding = spellingEncodingName(Hunspell_get_dic_encoding(dictionary->handle));
        dictionary->encoder = QStringEncoder(encoding.constData());
        if (!dictionary->encoder.isValid())
            continue;
        dictionary->scripts = spellingScripts(aff, encoding);
        return dictionary;
    }
    return nullptr;
}

SpellingDictionary *spellingDictionary()
{
    static const std::unique_ptr<SpellingDictionary> dictionary = openSpellingDictionary();
    return dictionary.get();
}

// Numbers, codes and acronyms are not words of the language, nor is text in another script.
bool spellingCheckable(QStringView word, const QSet<QChar::Script> &scripts)
{
    bool letter = false;
    bool upper = false;
    bool lower = false;
    for (const uint c : word.toUcs4()) {
        if (QChar::isNumber(c))
            return false;
        if (!QChar::isLetter(c))
            continue;
        if (!scripts.isEmpty() && !scripts.contains(QChar::script(c)))
            return false;
        letter = true;
        upper = upper || QChar::isUpper(c) || QChar::isTitleCase(c);
        lower = lower || QChar::isLower(c);
    }
    return letter && (lower || !upper);
}

bool spellingRejects(SpellingDictionary &dictionary, QStringView word)
{
    QString key = word.toString();
    key.replace(u'\u2019', u'\'');
    if (const auto known = dictionary.correct.constFind(key); known != dictionary.correct.cend())
        return !*known;
    dictionary.encoder.resetState();
    const QByteArray bytes = dictionary.encoder.encode(key);
    // A letter the dictionary's encoding cannot hold is not of its language.
    const bool correct = dictionary.encoder.hasError() || Hunspell_spell(dictionary.handle, bytes.constData()) != 0;
    if (dictionary.correct.size() >= spellingCacheLimit)
        dictionary.correct.clear();
    dictionary.correct.insert(key, correct);
    return !correct;
}

struct SpellingSpan {
    int start;
    int end;
};

// The stretches of a block that are links, in the block's own positions.
QList<SpellingSpan> spellingLinks(const QTextBlock &block)
{
    QList<SpellingSpan> links;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        if (format.isAnchor() || WriterStyle::decode(format.property(WriterStyle::styleProperty)).href) {
            const int start = fragment.position() - block.position();
            links.append({start, start + fragment.length()});
        }
    }
    return links;
}

bool spellingInLink(const QList<SpellingSpan> &links, int start, int end)
{
    return std::any_of(links.cbegin(), links.cend(),
                       [=](const SpellingSpan &link) { return start < link.end && end > link.start; });
}

} // namespace

WriterSpelling::WriterSpelling(QTextDocument *document)
    : QSyntaxHighlighter(document)
{
    rehighlightQuietly();
}

WriterSpelling::~WriterSpelling()
{
    // Detaching clears the underlines inside an edit block as well.
    if (QTextDocument *doc = document()) {
        const bool modified = doc->isModified();
        const QSignalBlocker quiet(doc);
        setDocument(nullptr);
        doc->setModified(modified);
    }
}

bool WriterSpelling::available()
{
    return spellingDictionary() != nullptr;
}

bool WriterSpelling::isMisspelt(QStringView word)
{
    SpellingDictionary *dictionary = spellingDictionary();
    return dictionary && spellingCheckable(word, dictionary->scripts) && spellingRejects(*dictionary, word);
}

QColor WriterSpelling::underlineColor()
{
    return QColor(0xE5, 0x3E, 0x3E);
}

void WriterSpelling::highlightBlock(const QString &text)
{
    SpellingDictionary *dictionary = spellingDictionary();
    if (!dictionary || text.isEmpty())
        return;
    const QList<SpellingSpan> links = spellingLinks(currentBlock());
    QTextCharFormat misspelt;
    misspelt.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    misspelt.setUnderlineColor(underlineColor());

    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    int start = -1;
    for (int at = 0; at >= 0; at = finder.toNextBoundary()) {
        const QTextBoundaryFinder::BoundaryReasons reasons = finder.boundaryReasons();
        if ((reasons & QTextBoundaryFinder::EndOfItem) && start >= 0) {
            const QStringView word = QStringView(text).sliced(start, at - start);
            if (!spellingInLink(links, start, at) && spellingCheckable(word, dictionary->scripts)
                && spellingRejects(*dictionary, word))
                setFormat(start, at - start, misspelt);
            start = -1;
        }
        if (reasons & QTextBoundaryFinder::StartOfItem)
            start = at;
    }
}

void WriterSpelling::rehighlightQuietly()
{
    QTextDocument *doc = document();
    if (!doc)
        return;
    const bool modified = doc->isModified();
    const QSignalBlocker quiet(doc);
    // A document tells of changed text only once it has a layout; a view makes one anyway.
    doc->documentLayout();
    rehighlight();
    doc->setModified(modified);
}
