// WriterSpelling: continuous spell checking of one text block, underlining in red the words that the
// system's Hunspell dictionary does not know, without touching the document's own formats.
#pragma once

#include <QColor>
#include <QStringView>
#include <QSyntaxHighlighter>

class QTextDocument;

class WriterSpelling : public QSyntaxHighlighter {
    Q_OBJECT

public:
    // Checks the document's text at once and every change after; lives as the document's child.
    explicit WriterSpelling(QTextDocument *document);
    ~WriterSpelling() override;

    // Whether a dictionary could be opened (on first use, once per process). Without one nothing
    // is underlined.
    static bool available();
    // Whether a word would be underlined outside a link: false for words with digits, all-caps
    // words, words of a script the dictionary does not cover, and whenever no dictionary is open.
    static bool isMisspelt(QStringView word);
    // The underline colour: one red that reads on the light and the dark palette alike.
    static QColor underlineColor();

protected:
    void highlightBlock(const QString &text) override;

private:
    // QSyntaxHighlighter's own full pass runs inside an edit block of its own, whose end tells
    // every listener that the text changed; this pass keeps the document quiet.
    void rehighlightQuietly();
};
