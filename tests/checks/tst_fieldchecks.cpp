// The checks behind the field hints, and the municipality and bank lists
// they and the name searches use (checks/reference/ of the source tree,
// built into the program).
#include "checks/fieldchecks.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// The folder of the source tree that holds the reference lists. The built-in lists are compared
// with it, and the municipality file is read from it directly.
const QString sourceReference = QStringLiteral(TREVALO_SOURCE_DIR "/checks/reference");

// A reason is expected to hold `expect`; "" expects no reason at all.
void compareReason(const QString& reason, const QString& expect)
{
    // A reason passes when it contains the expected text, so the rows give only a distinctive part
    // of each message.
    if (expect.isEmpty())
        QVERIFY2(reason.isEmpty(), qPrintable(u"unexpected reason: "_s + reason));
    else
        QVERIFY2(reason.contains(expect), qPrintable(u"reason: \""_s + reason + u"\""_s));
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Fails the test unless every byte is written.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

// Calls the field checks, storage forms and reference-list queries directly, with no database or
// window. The list folder is switched per test to choose which lists are read.
class TestFieldChecks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cnpj_data();
    void cnpj();
    void cnpjForStorage_data();
    void cnpjForStorage();
    void cep_data();
    void cep();
    void telephone_data();
    void telephone();
    void columnForms();
    void ibgeCode_data();
    void ibgeCode();
    void ibgeCheckDigitOfEveryMunicipality();
    void bankCode_data();
    void bankCode();
    void email_data();
    void email();
    void foldForSearch_data();
    void foldForSearch();
    void findMunicipalities_data();
    void findMunicipalities();
    void findMunicipalitiesOrder();
    void findBanks_data();
    void findBanks();
    void lookUps();
    void whichListIsRead_data();
    void whichListIsRead();
    void checksBeforeTheListsAreRead();
    void readInBackground();

private:
    // Nothing in it: the built-in lists are the ones read.
    QTemporaryDir m_noLists;
};

// The folder is set to an empty directory first, so the first count call reads the built-in lists.
// The timings are only logged and never compared.
void TestFieldChecks::initTestCase()
{
    QVERIFY(m_noLists.isValid());
    ReferenceData::setFolder(m_noLists.path());
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(ReferenceData::municipalityCount(), 5571);
    qInfo("first read of municipios.csv: %lld ms", qlonglong(timer.restart()));
    QVERIFY(ReferenceData::bankCount() > 100);
    qInfo("first read of bancos.csv: %lld ms", qlonglong(timer.elapsed()));
    // The built-in lists are those of the source tree.
    for (const auto& source :
         {ReferenceData::municipalitiesSource(), ReferenceData::banksSource()}) {
        QVERIFY2(source.path.startsWith(u":/reference/"_s), qPrintable(source.path));
        QCOMPARE(source.refused, QString());
        // mid(11) drops the 11 characters of ":/reference", so ":/reference/municipios.csv"
        // becomes "/municipios.csv" under the source folder.
        QFile file(sourceReference + source.path.mid(11));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A date line is "# " followed by an ISO date, 2 + 10 = 12 characters, which is all that
        // is compared, so any text after the date is ignored.
        QCOMPARE(u"# "_s + source.date.toString(Qt::ISODate),
                 QString::fromUtf8(file.readLine()).left(12));
    }
}

void TestFieldChecks::cnpj_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expect");
    // Numeric CNPJs of real companies, and the alphanumeric example the
    // Receita Federal published with the rule.
    QTest::newRow("Banco do Brasil") << u"00000000000191"_s << QString();
    QTest::newRow("Bradesco, punctuated") << u"60.746.948/0001-12"_s << QString();
    QTest::newRow("Petrobras") << u"33.000.167/0001-01"_s << QString();
    QTest::newRow("Caixa") << u"00360305000104"_s << QString();
    QTest::newRow("alphanumeric") << u"12ABC34501DE35"_s << QString();
    QTest::newRow("alphanumeric, punctuated") << u"12.ABC.345/01DE-35"_s << QString();
    QTest::newRow("lower case") << u"12.abc.345/01de-35"_s << QString();
    QTest::newRow("blanks") << u"  607 469 480 001 12 "_s << QString();
    // An empty value, or a mask with only blanks and punctuation, gives no reason. Whether the
    // field is required is not this check's concern.
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("an empty mask") << u"  .   .   /    -  "_s << QString();

    // Rows below this point must be refused. The length is reported before any check digit, and
    // the last two characters must be digits.
    QTest::newRow("first digit wrong") << u"00000000000181"_s << u"não conferem"_s;
    QTest::newRow("second digit wrong") << u"60746948000113"_s << u"não conferem"_s;
    QTest::newRow("alphanumeric, digit wrong") << u"12ABC34501DE36"_s << u"não conferem"_s;
    QTest::newRow("alphanumeric, letter changed") << u"12ABD34501DE35"_s << u"não conferem"_s;
    QTest::newRow("two digits swapped") << u"60746498000112"_s << u"não conferem"_s;
    QTest::newRow("13 characters") << u"6074694800011"_s << u"foram digitados 13"_s;
    QTest::newRow("15 characters") << u"607469480001120"_s << u"foram digitados 15"_s;
    QTest::newRow("a letter as check digit") << u"12ABC34501DEA5"_s << u"são números"_s;
    QTest::newRow("a symbol") << u"12ABC34501DE3$"_s << u"“$” não vale"_s;
    QTest::newRow("an accent") << u"12ÁBC34501DE35"_s << u"“Á” não vale"_s;
    QTest::newRow("no letter beyond ASCII") << u"12ABC34501Dß5"_s << u"“ß” não vale"_s;
    // All-equal characters are refused by a rule of their own, because all zeros would pass the
    // check-digit arithmetic.
    QTest::newRow("all zeros") << u"00.000.000/0000-00"_s << u"todos os caracteres iguais"_s;
}

void TestFieldChecks::cnpj()
{
    QFETCH(QString, text);
    QFETCH(QString, expect);
    compareReason(checkCnpj(text), expect);
}

// The storage form is upper-case, with punctuation and blanks removed, and with full-width
// characters and other dash or invisible characters folded or dropped.
void TestFieldChecks::cnpjForStorage_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    QTest::newRow("numeric") << u" 00.000.000/0001 91 "_s << u"00000000000191"_s;
    QTest::newRow("alphanumeric") << u"12.abc.345/01de-35"_s << u"12ABC34501DE35"_s;
    QTest::newRow("bare") << u"12ABC34501DE35"_s << u"12ABC34501DE35"_s;
    // As an input method or a copied document gives them.
    QTest::newRow("full-width") << u"１１．２２２．３３３／０００１－８１"_s << u"11222333000181"_s;
    QTest::newRow("full-width letters") << u"12ａｂｃ34501ＤＥ35"_s << u"12ABC34501DE35"_s;
    QTest::newRow("other dashes, a soft hyphen, a zero-width space")
        << u"11.222\u2011333/0001\u201381\u00AD\u200B"_s << u"11222333000181"_s;
}

void TestFieldChecks::cnpjForStorage()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);
    QCOMPARE(::cnpjForStorage(text), stored);
}

void TestFieldChecks::cep_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expect");
    QTest::addColumn<QString>("digits");
    // The third column is what digitsOf keeps. For "0131O-100" the letter is dropped, leaving the
    // seven digits 0131100.
    QTest::newRow("with hyphen") << u"01310-100"_s << QString() << u"01310100"_s;
    QTest::newRow("bare") << u"01310100"_s << QString() << u"01310100"_s;
    QTest::newRow("old notation") << u" 01.310-100 "_s << QString() << u"01310100"_s;
    QTest::newRow("empty") << QString() << QString() << QString();
    QTest::newRow("an empty mask") << u"     -   "_s << QString() << QString();
    QTest::newRow("7 digits") << u"1310-100"_s << u"8 dígitos; foram digitados 7"_s << u"1310100"_s;
    QTest::newRow("9 digits") << u"01310-1000"_s << u"foram digitados 9"_s << u"013101000"_s;
    QTest::newRow("a letter") << u"0131O-100"_s << u"“O” não vale"_s << u"0131100"_s;
    QTest::newRow("blanks") << u" 01310 100 "_s << QString() << u"01310100"_s;
    // Eight zeros have the right length but are reported as a CEP that does not exist.
    QTest::newRow("zeros") << u"00000-000"_s << u"Não existe"_s << u"00000000"_s;
}

void TestFieldChecks::cep()
{
    QFETCH(QString, text);
    QFETCH(QString, expect);
    QFETCH(QString, digits);
    compareReason(checkCep(text), expect);
    QCOMPARE(digitsOf(text), digits);
}

// The stored form drops punctuation, an extension, a long-distance 0 with its carrier code, and a
// Brazilian country code. It keeps 0800 and 0300 numbers with their leading 0, and keeps a foreign
// number with its + and country code.
void TestFieldChecks::telephone_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expect");
    QTest::newRow("fixed, punctuated") << u"(11) 3456-7890"_s << u"1134567890"_s << QString();
    QTest::newRow("mobile") << u"(11) 98765-4321"_s << u"11987654321"_s << QString();
    QTest::newRow("+55") << u"+55 (11) 3333-4444"_s << u"1133334444"_s << QString();
    QTest::newRow("+55, mobile") << u"+55 11 98765 4321"_s << u"11987654321"_s << QString();
    // Twelve digits beginning with 55 lose the country code, but the ten-digit "(55) 3222-1234"
    // keeps 55 as its DDD.
    QTest::newRow("55 without +") << u"55 11 3333-4444"_s << u"1133334444"_s << QString();
    QTest::newRow("DDD 55 is no country") << u"(55) 3222-1234"_s << u"5532221234"_s << QString();
    QTest::newRow("+55 and DDD 55") << u"+55 55 3222-1234"_s << u"5532221234"_s << QString();
    QTest::newRow("long-distance 0") << u"(011) 3333-4444"_s << u"1133334444"_s << QString();
    QTest::newRow("0 and a carrier") << u"0 21 11 3333-4444"_s << u"1133334444"_s << QString();
    QTest::newRow("extension r.") << u"(11) 3456-7890 r.22"_s << u"1134567890"_s << QString();
    QTest::newRow("extension ramal") << u"11 3456-7890 ramal 22"_s << u"1134567890"_s << QString();
    QTest::newRow("a word before") << u"Tel. (11) 3456-7890"_s << u"1134567890"_s << QString();
    QTest::newRow("empty") << QString() << QString() << QString();
    QTest::newRow("no DDD") << u"3456-7890"_s << u"34567890"_s << u"foram digitados 8"_s;
    // The field keeps one number: the first.
    QTest::newRow("two numbers") << u"11 3456-7890 / 11 3456-7891"_s << u"1134567890"_s
                                 << QString();
    QTest::newRow("mobile without its 9") << u"(11) 8765-4321"_s << u"1187654321"_s << u"fixo"_s;
    QTest::newRow("11 digits, no 9") << u"(11) 38765-4321"_s << u"11387654321"_s << u"celular"_s;
    QTest::newRow("DDD with 0") << u"(10) 3456-7890"_s << u"1034567890"_s << u"DDD 10"_s;
    // Text with no digits stores as empty but still gets a reason.
    QTest::newRow("letters only") << u"ramal"_s << QString() << u"não tem números"_s;
    QTest::newRow("0xx and DDD") << u"(0xx11) 3333-4444"_s << u"1133334444"_s << QString();
    QTest::newRow("0800") << u"0800 123 4567"_s << u"08001234567"_s << QString();
    QTest::newRow("0300") << u"0300-789-1234"_s << u"03007891234"_s << QString();
    QTest::newRow("dialled from abroad, 0055")
        << u"0055 11 3333-4444"_s << u"1133334444"_s << QString();
    QTest::newRow("another country")
        << u"+34 91 123 45 67"_s << u"+34911234567"_s << u"outro país"_s;
    QTest::newRow("another country, 00")
        << u"0032 2 123 45 67"_s << u"+3221234567"_s << u"outro país"_s;
    QTest::newRow("second number without DDD")
        << u"(11) 3333-4444 / 3333-5555"_s << u"1133334444"_s << QString();
    QTest::newRow("second number in parentheses")
        << u"(11) 3333-4444 (11) 3333-5555"_s << u"1133334444"_s << QString();
    // Not dropped as if they were no digits.
    QTest::newRow("full-width") << u"（１１）９８７６５－４３２１"_s << u"11987654321"_s
                                << QString();
    QTest::newRow("Arabic-Indic digits") << u"(١١) ٣٤٥٦-٧٨٩٠"_s << u"1134567890"_s << QString();
}

void TestFieldChecks::telephone()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);
    QFETCH(QString, expect);
    QCOMPARE(telephoneForStorage(text), stored);
    compareReason(checkTelephone(text), expect);
    // The stored form says the same.
    compareReason(checkTelephone(stored), stored.isEmpty() ? QString() : expect);
}

void TestFieldChecks::columnForms()
{
    // As data/tables.h gives them; a column in two tables has one form.
    QCOMPARE(valueFormOf(u"BCECNPJ"), ValueForm::Cnpj);
    QCOMPARE(valueFormOf(u"BCECEP"), ValueForm::Cep);
    QCOMPARE(valueFormOf(u"BCETELEFONE"), ValueForm::Telephone);
    QCOMPARE(valueFormOf(u"BCVCONVENIOAPISECRET"), ValueForm::Secret);
    QCOMPARE(valueFormOf(u"CNPJ"), ValueForm::AsTyped); // the company's, never written
    QCOMPARE(valueFormOf(u"BCERAZAO"), ValueForm::AsTyped);
    QCOMPARE(inForm(ValueForm::Cep, u" 01.310-100 "_s), u"01310100"_s);
    QCOMPARE(inForm(ValueForm::Cep, u"０１３１０－１００"_s), u"01310100"_s);
    QCOMPARE(inForm(ValueForm::Cep, u"01310\u2013100"_s), u"01310100"_s);
    QCOMPARE(checkCep(u"01310\u2013100"_s), QString());
    // A secret is kept exactly as typed, blanks and punctuation included.
    QCOMPARE(inForm(ValueForm::Secret, u" a-b.c "_s), u" a-b.c "_s);
}

void TestFieldChecks::ibgeCode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expect");
    // Surrounding blanks are ignored, and an empty value gives no reason.
    QTest::newRow("São Paulo") << u"3550308"_s << QString();
    QTest::newRow("Rio de Janeiro") << u" 3304557 "_s << QString();
    QTest::newRow("Brasília") << u"5300108"_s << QString();
    QTest::newRow("the newest, Boa Esperança do Norte") << u"5101837"_s << QString();
    // This code breaks the check-digit rule and is still accepted.
    QTest::newRow("an exception to the rule") << u"2201919"_s << QString();
    QTest::newRow("empty") << QString() << QString();

    QTest::newRow("check digit wrong") << u"3550309"_s << u"verificador"_s;
    QTest::newRow("6 digits") << u"355030"_s << u"7 dígitos; foram digitados 6"_s;
    QTest::newRow("8 digits") << u"35503080"_s << u"foram digitados 8"_s;
    QTest::newRow("a letter") << u"35503O8"_s << u"“O” não vale"_s;
    QTest::newRow("no such municipality") << u"3599990"_s << u"Nenhum município"_s;
    // Seven zeros are reported as an unknown municipality.
    QTest::newRow("zeros") << u"0000000"_s << u"Nenhum município"_s;
}

void TestFieldChecks::ibgeCode()
{
    QFETCH(QString, text);
    QFETCH(QString, expect);
    compareReason(checkIbgeCode(text), expect);
}

// The rule itself, apart from the list: every real code passes, and any
// other last digit fails but for the nine codes that break the rule.
void TestFieldChecks::ibgeCheckDigitOfEveryMunicipality()
{
    QFile file(sourceReference + u"/municipios.csv"_s);
    QVERIFY(file.open(QIODevice::ReadOnly));
    file.readLine(); // the date
    file.readLine(); // the header
    int codes = 0;
    int exceptions = 0;
    while (!file.atEnd()) {
        // The code is the first field of each line, before the first ';'.
        QString code = QString::fromUtf8(file.readLine()).section(u';', 0, 0);
        ++codes;
        QVERIFY2(ibgeCheckDigitMatches(code), qPrintable(code));
        int othersPassing = 0;
        // Every other last digit is tried; passes are counted, except the code's own digit.
        for (char16_t digit = u'0'; digit <= u'9'; ++digit) {
            if (code[6] == QChar(digit))
                continue;
            QString other = code;
            other[6] = QChar(digit);
            othersPassing += ibgeCheckDigitMatches(other);
        }
        if (othersPassing)
            ++exceptions;
        // A real code may have at most one other digit that also passes; the codes that have one
        // are the exceptions counted below.
        QVERIFY2(othersPassing <= 1, qPrintable(code));
    }
    QCOMPARE(codes, 5571);
    QCOMPARE(exceptions, 9);
    // A wrong length or a letter makes the check fail rather than error.
    QVERIFY(!ibgeCheckDigitMatches(u"355030"));
    QVERIFY(!ibgeCheckDigitMatches(u"355030A"));
}

void TestFieldChecks::bankCode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expect");
    QTest::newRow("Banco do Brasil") << u"001"_s << QString();
    QTest::newRow("Bradesco") << u" 237 "_s << QString();
    QTest::newRow("empty") << QString() << QString();
    // A bank code must have exactly three digits: "1" is not padded to "001" here.
    QTest::newRow("no leading zeros") << u"1"_s << u"3 dígitos"_s;
    QTest::newRow("4 digits") << u"0001"_s << u"3 dígitos"_s;
    QTest::newRow("a letter") << u"00a"_s << u"“a” não vale"_s;
    QTest::newRow("no such bank") << u"999"_s << u"Nenhum banco"_s;
}

void TestFieldChecks::bankCode()
{
    QFETCH(QString, text);
    QFETCH(QString, expect);
    compareReason(checkBankCode(text), expect);
}

void TestFieldChecks::email_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expect");
    QTest::newRow("plain") << u"financeiro@empresa.com.br"_s << QString();
    QTest::newRow("dots, hyphens, plus") << u"a.b-c+d@sub.mi-nha.com"_s << QString();
    // Accented letters are allowed in the name before the @.
    QTest::newRow("accented name") << u"joão@empresa.com.br"_s << QString();
    QTest::newRow("blanks around") << u" nome@empresa.com "_s << QString();
    QTest::newRow("empty") << QString() << QString();

    QTest::newRow("a blank inside") << u"nome @empresa.com"_s << u"espaços"_s;
    QTest::newRow("two addresses") << u"a@x.com;b@y.com"_s << u"“;”"_s;
    QTest::newRow("no @") << u"nome.empresa.com"_s << u"Falta o @"_s;
    QTest::newRow("two @") << u"a@b@empresa.com"_s << u"mais de um @"_s;
    QTest::newRow("no name") << u"@empresa.com"_s << u"antes do @"_s;
    QTest::newRow("no domain") << u"nome@"_s << u"Falta o domínio"_s;
    // Each of these domain rows is reported as incomplete.
    QTest::newRow("no dot in domain") << u"nome@empresa"_s << u"incompleto"_s;
    QTest::newRow("ends in a dot") << u"nome@empresa."_s << u"incompleto"_s;
    QTest::newRow("empty label") << u"nome@empresa..com"_s << u"incompleto"_s;
    QTest::newRow("one-letter ending") << u"nome@empresa.c"_s << u"incompleto"_s;
    QTest::newRow("digits ending") << u"nome@10.0.0.1"_s << u"incompleto"_s;
    QTest::newRow("hyphen at a label's start") << u"nome@-empresa.com"_s << u"incompleto"_s;
}

void TestFieldChecks::email()
{
    QFETCH(QString, text);
    QFETCH(QString, expect);
    compareReason(checkEmail(text), expect);
}

// Folding lower-cases, strips accents and cedilla, deletes apostrophes without a blank, turns
// hyphens, brackets and runs of blanks into single blanks, trims the ends, and writes ordinal
// marks as plain letters.
void TestFieldChecks::foldForSearch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");
    QTest::newRow("accents, case") << u"SÃO Paulo"_s << u"sao paulo"_s;
    QTest::newRow("cedilla") << u"Embu-Guaçu"_s << u"embu guacu"_s;
    QTest::newRow("apostrophe") << u"Olhos d'Água"_s << u"olhos dagua"_s;
    QTest::newRow("typographic apostrophe") << u"Pau D’Arco"_s << u"pau darco"_s;
    QTest::newRow("brackets, blanks")
        << u"  Augusto  Severo (Campo Grande) "_s << u"augusto severo campo grande"_s;
    QTest::newRow("ordinals") << u"Rua 1ª, nº 2"_s << u"rua 1a no 2"_s;
    // Punctuation alone folds to an empty string.
    QTest::newRow("punctuation only") << u".-/"_s << QString();
}

void TestFieldChecks::foldForSearch()
{
    QFETCH(QString, text);
    QFETCH(QString, folded);
    QCOMPARE(::foldForSearch(text), folded);
}

// Typed text is folded like the names. It can match any word of a name, the state, or the code,
// and a label reads "Name - UF (code)".
void TestFieldChecks::findMunicipalities_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("first"); // "" : none found
    QTest::newRow("without accents") << u"sao pau"_s << u"São Paulo - SP (3550308)"_s;
    QTest::newRow("with accents, upper case") << u"SÃO PAULO"_s << u"São Paulo - SP (3550308)"_s;
    QTest::newRow("a later word") << u"paulista"_s << u"Paulista - PB (2510907)"_s;
    QTest::newRow("the state") << u"campo grande ms"_s << u"Campo Grande - MS (5002704)"_s;
    QTest::newRow("the code") << u"3304557"_s << u"Rio de Janeiro - RJ (3304557)"_s;
    QTest::newRow("hyphenated name") << u"embu guacu"_s << u"Embu-Guaçu - SP (3515103)"_s;
    QTest::newRow("apostrophe") << u"olhos dagua"_s << u"Olhos d'Água - MG (3145455)"_s;
    QTest::newRow("nothing") << u"xyzzy"_s << QString();
    // Blanks alone find nothing.
    QTest::newRow("empty") << u"  "_s << QString();
}

void TestFieldChecks::findMunicipalities()
{
    QFETCH(QString, typed);
    QFETCH(QString, first);
    const QList<ReferenceData::Municipality> found = ReferenceData::findMunicipalities(typed);
    QCOMPARE(found.isEmpty() ? QString() : found.first().label(), first);
}

void TestFieldChecks::findMunicipalitiesOrder()
{
    // The name typed in full first (by state), then the names that begin
    // with it, then those that hold the words further on.
    QStringList labels;
    for (const auto& m : ReferenceData::findMunicipalities(u"bom jesus"_s))
        labels << m.label();
    QCOMPARE(labels.mid(0, 5),
             QStringList({u"Bom Jesus - PB (2502201)"_s, u"Bom Jesus - PI (2201903)"_s,
                          u"Bom Jesus - RN (2401701)"_s, u"Bom Jesus - RS (4302303)"_s,
                          u"Bom Jesus - SC (4202537)"_s}));
    QCOMPARE(labels.at(5), u"Bom Jesus da Lapa - BA (2903904)"_s);
    QVERIFY(labels.indexOf(u"Córrego do Bom Jesus - MG (3119906)"_s) >
            labels.indexOf(u"Bom Jesus do Tocantins - TO (1703305)"_s));

    // The second argument caps how many matches are returned.
    const auto limited = ReferenceData::findMunicipalities(u"sao"_s, 3);
    QCOMPARE(limited.size(), 3);
    QCOMPARE(limited.first().name, u"São Benedito"_s);
}

void TestFieldChecks::findBanks_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("codes"); // the first ones found; none: nothing found
    // A code typed without its leading zeros still finds the bank, although ReferenceData::bank
    // does not.
    QTest::newRow("code without zeros") << u"1"_s << QStringList{u"001"_s};
    QTest::newRow("code") << u"237"_s << QStringList{u"237"_s};
    QTest::newRow("name without accents") << u"caixa economica"_s << QStringList{u"104"_s};
    QTest::newRow("a later word, by name")
        << u"bradesco"_s << QStringList{u"036"_s, u"122"_s, u"394"_s, u"237"_s};
    QTest::newRow("nothing") << u"xyzzy"_s << QStringList();
}

void TestFieldChecks::findBanks()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, codes);
    QStringList found;
    for (const auto& bank : ReferenceData::findBanks(typed))
        found << bank.code;
    // Rows expecting nothing compare the whole result; the others compare only its leading codes.
    if (codes.isEmpty())
        QCOMPARE(found, QStringList());
    else
        QCOMPARE(found.mid(0, codes.size()), codes);
}

void TestFieldChecks::lookUps()
{
    // Lookups take the exact code and return an empty optional when it is not on the list.
    const auto saoPaulo = ReferenceData::municipality(u"3550308"_s);
    QVERIFY(saoPaulo);
    QCOMPARE(saoPaulo->name, u"São Paulo"_s);
    QCOMPARE(saoPaulo->state, u"SP"_s);
    QVERIFY(!ReferenceData::municipality(u"3550309"_s));
    const auto bancoDoBrasil = ReferenceData::bank(u"001"_s);
    QVERIFY(bancoDoBrasil);
    QCOMPARE(bancoDoBrasil->name, u"Banco do Brasil S.A."_s);
    QVERIFY(!ReferenceData::bank(u"1"_s));
}

// The list of the folder beside the program is read only when it states a
// later date than the built-in one, and only if it is whole.
void TestFieldChecks::whichListIsRead_data()
{
    // The built-in list's own date with text after it, so the "same date" row differs only in
    // content.
    const QByteArray sameDate =
        "# " + ReferenceData::municipalitiesSource().date.toString(Qt::ISODate).toUtf8() + " x\n";
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // empty: no file
    QTest::addColumn<bool>("beside");        // whether the folder's list is read
    QTest::addColumn<QString>("refused");
    QTest::addColumn<qsizetype>("count");

    const QByteArray header = "codigo;nome;uf\n";
    const QByteArray saoPaulo = "3550308;S\xc3\xa3o Paulo;SP\n";
    // The built-in list, stating a later date.
    const auto later = [](const char* name) {
        QFile file(u":/reference/"_s + QLatin1String(name));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("no built-in %s", name);
        const QByteArray all = file.readAll();
        return "# 2999-01-01 x\n" + all.mid(all.indexOf('\n') + 1);
    };
    // A UTF-8 byte order mark is prepended and every line end becomes CRLF; the list must still be
    // accepted.
    QByteArray laterCrLf = "\xef\xbb\xbf" + later("municipios.csv");
    laterCrLf.replace("\n", "\r\n");
    // A refused list falls back to the built-in one, so every municipality row expects 5571. A
    // count of -1 marks the bank rows, which only require more than 100.
    QTest::newRow("none") << u"municipios.csv"_s << QByteArray() << false << QString()
                          << qsizetype(5571);
    QTest::newRow("later") << u"municipios.csv"_s << later("municipios.csv") << true << QString()
                           << qsizetype(5571);
    QTest::newRow("later, Windows line ends and byte order mark")
        << u"municipios.csv"_s << laterCrLf << true << QString() << qsizetype(5571);
    // A later list of a few lines would call every other municipality unknown.
    QTest::newRow("later, far shorter")
        << u"municipios.csv"_s << "# 2999-01-01 x\n" + header + saoPaulo << false
        << u"bem menos linhas"_s << qsizetype(5571);
    QTest::newRow("same date") << u"municipios.csv"_s << sameDate + header + saoPaulo << false
                               << QString() << qsizetype(5571);
    QTest::newRow("earlier") << u"municipios.csv"_s << "# 2020-01-01\n" + header + saoPaulo << false
                             << QString() << qsizetype(5571);
    QTest::newRow("undated, as lists were before")
        << u"municipios.csv"_s << header + saoPaulo << false << QString() << qsizetype(5571);
    QTest::newRow("no date in the date line")
        << u"municipios.csv"_s << "# nova\n" + header + saoPaulo << false << QString()
        << qsizetype(5571);
    // Half a list would call real municipalities unknown.
    QTest::newRow("later, cut short")
        << u"municipios.csv"_s << later("municipios.csv") + "3304557;Rio de Janeiro\n"
        << false << u"esperados 3 campos"_s << qsizetype(5571);
    // A last line without its newline counts as cut and refuses the whole list.
    QTest::newRow("later, its last line cut")
        << u"bancos.csv"_s << later("bancos.csv") + "741;Banco Ribeir" << false << u"última linha"_s
        << qsizetype(-1);
    QTest::newRow("later, another header")
        << u"bancos.csv"_s << later("bancos.csv").replace("codigo;nome", "code;name") << false
        << u"codigo;nome"_s << qsizetype(-1);
    QTest::newRow("later bank list")
        << u"bancos.csv"_s << later("bancos.csv") << true << QString() << qsizetype(-1);
    // Opened and saved by a spreadsheet: "001" became "1", the accents
    // went into the Windows code page.
    QTest::newRow("later, codes without their zeros")
        << u"bancos.csv"_s << later("bancos.csv").replace("\n001;", "\n1;") << false
        << u"3 dígitos"_s << qsizetype(-1);
    // Re-encoding to Latin-1 turns each accented letter into one byte that is not valid UTF-8.
    QTest::newRow("later, not UTF-8")
        << u"municipios.csv"_s << QString::fromUtf8(later("municipios.csv")).toLatin1() << false
        << u"UTF-8"_s << qsizetype(5571);
}

void TestFieldChecks::whichListIsRead()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, beside);
    QFETCH(QString, refused);
    QFETCH(qsizetype, count);
    // Rows with empty content leave the folder empty, so no file is written.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (!content.isEmpty())
        writeFile(dir.filePath(name), content);
    // Switching the folder makes the following queries read the lists from it, as the results
    // below show. The values are taken before the temporary folder is deleted.
    ReferenceData::setFolder(dir.path());
    const bool municipalities = name == u"municipios.csv"_s;
    const ReferenceData::Source source =
        municipalities ? ReferenceData::municipalitiesSource() : ReferenceData::banksSource();
    const qsizetype read =
        municipalities ? ReferenceData::municipalityCount() : ReferenceData::bankCount();
    // Whichever list was read, a known entry must still be found.
    const auto first = municipalities ? ReferenceData::municipality(u"3550308"_s).has_value()
                                      : ReferenceData::bank(u"001"_s).has_value();
    // Restores the empty folder so later tests read the built-in lists again.
    ReferenceData::setFolder(m_noLists.path());

    QCOMPARE(source.path, beside ? dir.filePath(name) : u":/reference/"_s + name);
    if (beside)
        QCOMPARE(source.date, QDate(2999, 1, 1));
    compareReason(source.refused, refused);
    if (count >= 0)
        QCOMPARE(read, count);
    else
        QVERIFY(read > 100);
    QVERIFY(first);
}

// Until a list is read, the checks for the list windows' rows say nothing of
// whether a code is on it, but still check what needs no list.
void TestFieldChecks::checksBeforeTheListsAreRead()
{
    // Switching the folder leaves the lists unread, so the checks here run without them.
    ReferenceData::setFolder(m_noLists.path());
    QCOMPARE(checkIbgeCodeOnceRead(u"3599990"_s), QString());
    compareReason(checkIbgeCodeOnceRead(u"3550309"_s), u"verificador"_s);
    compareReason(checkIbgeCodeOnceRead(u"35503"_s), u"7 dígitos"_s);
    QCOMPARE(checkBankCodeOnceRead(u"999"_s), QString());
    compareReason(checkBankCodeOnceRead(u"9a9"_s), u"“a” não vale"_s);
    QVERIFY(!ReferenceData::isRead());

    // Counting municipalities reads only that list; bank codes stay unchecked until the bank list
    // is read too.
    QCOMPARE(ReferenceData::municipalityCount(), 5571);
    compareReason(checkIbgeCodeOnceRead(u"3599990"_s), u"Nenhum município"_s);
    QCOMPARE(checkBankCodeOnceRead(u"999"_s), QString()); // the bank list is not read yet
    QVERIFY(ReferenceData::bankCount() > 100);
    compareReason(checkBankCodeOnceRead(u"999"_s), u"Nenhum banco"_s);
    // isRead is checked only once both lists are read.
    QVERIFY(ReferenceData::isRead());
}

// whenRead reads off the calling thread and answers on it, never to a
// receiver that is gone, and at once when the lists are read.
void TestFieldChecks::readInBackground()
{
    ReferenceData::setFolder(m_noLists.path());
    QObject kept;
    auto* gone = new QObject;
    int keptCalls = 0;
    bool goneCalled = false;
    Qt::HANDLE calledOn = nullptr;
    // `gone` first: this call starts the read, which cannot be over before.
    ReferenceData::whenRead(gone, [&] { goneCalled = true; });
    // The receiver is deleted before the read can finish, so its callback must never run.
    delete gone;
    ReferenceData::whenRead(&kept, [&] {
        ++keptCalls;
        calledOn = QThread::currentThreadId();
    });
    // QTRY_COMPARE keeps the event loop running until the callback has been delivered.
    QTRY_COMPARE(keptCalls, 1);
    QVERIFY(ReferenceData::isRead());
    QCOMPARE(calledOn, QThread::currentThreadId());
    // Flushes any call still queued, so a late call to the deleted receiver would show up.
    QCoreApplication::processEvents();
    QVERIFY(!goneCalled);
    compareReason(checkIbgeCodeOnceRead(u"3599990"_s), u"Nenhum município"_s);

    // Once the lists are read, whenRead calls back before returning, which is why the count is two
    // with no event loop run.
    ReferenceData::whenRead(&kept, [&] { ++keptCalls; });
    QCOMPARE(keptCalls, 2);
}

// Runs without a GUI application, since these checks open no windows.
QTEST_GUILESS_MAIN(TestFieldChecks)
#include "tst_fieldchecks.moc"
