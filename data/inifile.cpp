#include "data/inifile.h"

#include "data/codepage.h"

#include <QFile>
#include <QStringDecoder>

IniFile IniFile::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return fromBytes(file.readAll());
}

IniFile IniFile::fromBytes(const QByteArray& bytes)
{
    // Files written by Windows editors: UTF-16 with its byte-order mark
    // (Notepad's "Unicode"), UTF-8 with or without one, or the ANSI code
    // page, Windows-1252 on the workstations. UTF-8 is taken when it
    // decodes cleanly.
    QString text;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        text = QStringDecoder(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                           : QStringDecoder::Utf16BE)
                   .decode(bytes.mid(2));
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8.decode(bytes);
        if (utf8.hasError())
            text = CodePage::windows1252().toUnicode(
                std::string_view(bytes.constData(), size_t(bytes.size())));
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return fromText(text);
}

IniFile IniFile::fromText(const QString& text)
{
    IniFile ini;
    QString section;
    bool inSection = false;
    const auto lines = QStringView(text).split(QLatin1Char('\n'));
    for (QStringView line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            section = (close < 0 ? line.mid(1) : line.mid(1, close - 1)).trimmed().toString();
            inSection = true;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!inSection || eq <= 0)
            continue;
        QStringView value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2) {
            const QChar first = value.front();
            if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
                value = value.mid(1, value.size() - 2);
        }
        ini.m_entries.push_back({section, line.left(eq).trimmed().toString(), value.toString()});
    }
    return ini;
}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& defaultValue) const
{
    for (const Entry& e : m_entries) {
        if (e.section.compare(section, Qt::CaseInsensitive) == 0 &&
            e.key.compare(key, Qt::CaseInsensitive) == 0)
            return e.value;
    }
    return defaultValue;
}
