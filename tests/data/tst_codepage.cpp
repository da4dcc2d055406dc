// The code pages in which the bytes of NONE columns are read and written.
#include "data/codepage.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestCodePage : public QObject
{
    Q_OBJECT
private slots:
    void names_data();
    void names();
    void everyByteRoundTrips_data();
    void everyByteRoundTrips();
    void knownCharacters_data();
    void knownCharacters();
    void unencodableCharacters();
    void utf8ReadsOtherBytesAsWindows1252();
};

void TestCodePage::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("page"); // "" : unknown
    QTest::newRow("Firebird's name") << u"WIN1252"_s << u"WIN1252"_s;
    QTest::newRow("Windows' number") << u"1252"_s << u"WIN1252"_s;
    QTest::newRow("any case, blanks") << u" Windows-1252 "_s << u"WIN1252"_s;
    QTest::newRow("latin1") << u"iso8859_1"_s << u"ISO8859_1"_s;
    QTest::newRow("latin9") << u"28605"_s << u"ISO8859_15"_s;
    QTest::newRow("DOS") << u"850"_s << u"DOS850"_s;
    QTest::newRow("UTF-8") << u"utf-8"_s << u"UTF8"_s;
    QTest::newRow("unknown") << u"EBCDIC"_s << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestCodePage::names()
{
    QFETCH(QString, name);
    QFETCH(QString, page);
    const CodePage* found = CodePage::byName(name);
    QCOMPARE(found ? found->name() : QString(), page);
    if (found)
        QVERIFY(CodePage::knownNames().contains(page));
}

void TestCodePage::everyByteRoundTrips_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("undefined"); // bytes that read as U+FFFD
    QTest::newRow("WIN1252") << u"WIN1252"_s << 5;
    QTest::newRow("ISO8859_1") << u"ISO8859_1"_s << 0;
    QTest::newRow("ISO8859_15") << u"ISO8859_15"_s << 0;
    QTest::newRow("DOS850") << u"DOS850"_s << 0;
}

void TestCodePage::everyByteRoundTrips()
{
    QFETCH(QString, page);
    QFETCH(int, undefined);
    const CodePage& codePage = *CodePage::byName(page);
    int unreadable = 0;
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        const QString text = codePage.toUnicode(std::string_view(&byte, 1));
        QCOMPARE(text.size(), 1);
        QByteArray back;
        QVERIFY(codePage.fromUnicode(text, back));
        if (text == u"\uFFFD"_s) {
            ++unreadable;
            QCOMPARE(back, QByteArray("?"));
        } else {
            QCOMPARE(back, QByteArray(1, byte));
        }
    }
    QCOMPARE(unreadable, undefined);
}

void TestCodePage::knownCharacters_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("WIN1252 accents") << u"WIN1252"_s
                                     << QByteArray("P\xE3o de A\xE7\xFA"
                                                   "car")
                                     << u"Pão de Açúcar"_s;
    QTest::newRow("WIN1252 euro, dash, ordinal")
        << u"WIN1252"_s << QByteArray("\x80 \x96 1\xBA") << u"€ – 1º"_s;
    QTest::newRow("ISO8859_15 euro") << u"ISO8859_15"_s << QByteArray("\xA4") << u"€"_s;
    QTest::newRow("DOS850 accents") << u"DOS850"_s << QByteArray("A\x87\xC6o") << u"Ação"_s;
    QTest::newRow("UTF8") << u"UTF8"_s << QByteArray("A\xC3\xA7\xC3\xA3o") << u"Ação"_s;
}

void TestCodePage::knownCharacters()
{
    QFETCH(QString, page);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const CodePage& codePage = *CodePage::byName(page);
    QCOMPARE(codePage.toUnicode(bytes.toStdString()), text);
    QByteArray written;
    QVERIFY(codePage.fromUnicode(text, written));
    QCOMPARE(written, bytes);
}

void TestCodePage::unencodableCharacters()
{
    QByteArray out;
    QString character;
    QVERIFY(!CodePage::windows1252().fromUnicode(u"Ω"_s, out, &character));
    QCOMPARE(character, u"Ω"_s);
    // A character beyond U+FFFF is named whole, not half of it.
    QVERIFY(!CodePage::byName(u"850"_s)->fromUnicode(u"ok 😀"_s, out, &character));
    QCOMPARE(character, u"😀"_s);
    QVERIFY(!CodePage::byName(u"ISO8859_1"_s)->fromUnicode(u"€"_s, out, &character));
    QVERIFY(CodePage::byName(u"UTF8"_s)->fromUnicode(u"😀"_s, out));
    QCOMPARE(out, QByteArray("\xF0\x9F\x98\x80"));
}

void TestCodePage::utf8ReadsOtherBytesAsWindows1252()
{
    // A database whose older rows were written in Windows-1252.
    const CodePage& utf8 = *CodePage::byName(u"UTF8"_s);
    QCOMPARE(utf8.toUnicode("P\xE3o"), u"Pão"_s);
    QCOMPARE(utf8.toUnicode("P\xC3\xA3o"), u"Pão"_s);
    // Byte by byte: the valid sequences stay UTF-8.
    QCOMPARE(utf8.toUnicode("A\xE7\xC3\xA3o \xF0\x9F\x98\x80 \xED\xA0\x80"),
             u"Ação 😀 í\u00A0\u20AC"_s);
}

QTEST_GUILESS_MAIN(TestCodePage)
#include "tst_codepage.moc"
