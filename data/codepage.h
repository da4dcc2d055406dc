#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>

// The code page in which the company's older programs wrote the bytes of
// text columns that declare no character set (NONE): the server hands such
// bytes over unconverted, so the program reads and writes them in the code
// page of the workstations, Windows-1252 unless Connect.ini names another.
class CodePage
{
public:
    static const CodePage& windows1252();
    // Firebird's names ("WIN1252", "ISO8859_1", "ISO8859_15", "DOS850",
    // "UTF8"), Windows' numbers ("1252", "28591", "28605", "850", "65001")
    // and the usual aliases ("windows-1252", "latin1", "utf-8"), in any
    // case; nullptr when the name is unknown.
    static const CodePage* byName(const QString& name);
    // The names byName knows, one per code page, for messages.
    static QString knownNames();

    QString name() const { return QString::fromLatin1(m_name); }

    // Appends the UTF-8 form of `bytes` to `out`. It never fails: a byte
    // the code page leaves undefined reads as U+FFFD, and in UTF8 a byte
    // that is no part of a valid UTF-8 sequence reads as its Windows-1252
    // character.
    void appendUtf8(std::string_view bytes, std::string& out) const;
    QString toUnicode(std::string_view bytes) const;

    // The bytes of `text` in this code page. False when a character has
    // none; `unencodable` then holds the first such character. U+FFFD,
    // which stands for a byte that could not be read, is written as "?".
    bool fromUnicode(const QString& text, QByteArray& out, QString* unencodable = nullptr) const;

    // The table of a single-byte code page: the characters of 0x80…0xFF.
    using Upper = char16_t[128];

private:
    CodePage(const char* name, const Upper* upper) : m_name(name), m_upper(upper) {}

    const char* m_name;
    const Upper* m_upper; // nullptr: UTF-8
};
