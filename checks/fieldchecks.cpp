#include "checks/fieldchecks.h"

#include <array>

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFuture>
#include <QFutureWatcher>
#include <QHash>
#include <QMutex>
#include <QPromise>
#include <QStringDecoder>
#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <memory>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool allAsciiDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), isAsciiDigit);
}

// The first character of `text` that `allowed` refuses, for the messages.
template <typename Allowed> std::optional<QChar> firstRefused(QStringView text, Allowed allowed)
{
    for (QChar c : text)
        if (!allowed(c))
            return c;
    return std::nullopt;
}

QString quoted(QChar c)
{
    return c.isSpace() ? u"espaço"_s : u"“%1”"_s.arg(c);
}

// Check digits of the CNPJ: modulo 11 with the weights 2..9 from the right,
// each character worth its ASCII code minus 48 ('0'..'9' are 0..9, 'A'..'Z'
// are 17..42).
int cnpjCheckDigit(QStringView characters)
{
    int sum = 0;
    int weight = 2;
    for (qsizetype i = characters.size() - 1; i >= 0; --i) {
        sum += (characters[i].unicode() - 48) * weight;
        weight = weight == 9 ? 2 : weight + 1;
    }
    const int rest = sum % 11;
    return rest < 2 ? 0 : 11 - rest;
}

bool isApostrophe(QChar c)
{
    switch (c.unicode()) {
    case u'\'':
    case u'`':
    case 0x00B4: // ´
    case 0x02BC: // ʼ
    case 0x2018: // ‘
    case 0x2019: // ’
        return true;
    default:
        return false;
    }
}

// The IBGE codes whose last digit is not the check digit of the first six.
constexpr QStringView ibgeCheckDigitExceptions[] = {
    u"2201919", // Bom Princípio do Piauí - PI
    u"2201988", // Brejo do Piauí - PI
    u"2202251", // Canavieira - PI
    u"2611533", // Quixaba - PE
    u"3117836", // Cônego Marinho - MG
    u"3152131", // Ponto Chique - MG
    u"4305871", // Coronel Barros - RS
    u"5203939", // Buriti de Goiás - GO
    u"5203962", // Buritinópolis - GO
};

// ---- The reference lists ----

// The words a search matches, in order, in one text: the folded name, the
// state and the code of a municipality; the code and the folded name of a
// bank. One string an entry keeps the lists small (5 571 municipalities).
struct SearchWords
{
    QString words;    // separated by single blanks
    int nameFrom = 0; // where the folded name is in `words`
    int nameSize = 0;
    QStringView name() const { return QStringView(words).sliced(nameFrom, nameSize); }
};

struct MunicipalityEntry
{
    ReferenceData::Municipality value;
    SearchWords search;
    // Among names found alike, by state.
    const QString& tieBreak() const { return value.state; }
};

struct BankEntry
{
    ReferenceData::Bank value;
    SearchWords search;
    const QString& tieBreak() const { return value.code; }
};

template <typename Entry> struct List
{
    bool read = false;
    ReferenceData::Source source;
    QList<Entry> entries;
    QHash<QString, qsizetype> byCode;
};

struct Reference
{
    QMutex mutex;
    QString folder; // empty: the default
    List<MunicipalityEntry> municipalities;
    List<BankEntry> banks;
    QFuture<void> background;
};

Reference& reference()
{
    // Never destroyed: a read on the pool's thread may outlast main.
    static Reference* instance = new Reference;
    return *instance;
}

QString folderLocked(const Reference& ref)
{
    return ref.folder.isEmpty() ? QCoreApplication::applicationDirPath() + u"/reference"_s
                                : ref.folder;
}

// The date a list states on its first line ("# 2026-12-12 …"), which
// `scripts/update-reference-data` writes; null when it states none. A file
// as it was before dated lists has none, and is never newer than the
// built-in one.
QDate statedDate(const QString& firstLine)
{
    if (!firstLine.startsWith(u"# "_s))
        return {};
    return QDate::fromString(firstLine.mid(2, 10), Qt::ISODate);
}

// The date stated on the first line of the file at `path`; null when it
// cannot be read or states none.
QDate fileDate(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString line = QString::fromUtf8(file.readLine(200)).trimmed();
    if (line.startsWith(QChar(0xFEFF)))
        line.remove(0, 1);
    return statedDate(line);
}

// Reads a list of `fields` fields a line under the header `header`, after
// the line with its date if there is one, and calls `row` with each line's
// fields. Any line out of shape fails the whole file (the caller drops what
// it made of the lines before): a partial list would call real codes
// unknown. The first field is a code of `codeDigits` digits: a list saved
// by a spreadsheet, which drops the zeros before a number ("001" as "1"),
// would store the wrong codes. A list that is not UTF-8 (saved in the
// Windows code page) would show, and search, names with a character lost.
bool readCsv(const QString& path, const QString& header, qsizetype fields, qsizetype codeDigits,
             const std::function<void(const QList<QStringView>&)>& row, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = u"Não foi possível ler %1: %2"_s.arg(path, file.errorString());
        return false;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(file.readAll());
    if (utf8.hasError()) {
        error = u"%1: não está em UTF-8"_s.arg(path);
        return false;
    }
    // Every line ends with a line feed: a list whose last line has none was
    // cut while it was written ("741;Banco Ribeir").
    if (!text.isEmpty() && !text.endsWith(u'\n')) {
        error = u"%1: a última linha está incompleta"_s.arg(path);
        return false;
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    qsizetype number = 0;
    qsizetype headerLine = 1;
    QList<QStringView> values;
    for (qsizetype from = 0; from < text.size();) {
        qsizetype end = text.indexOf(u'\n', from);
        if (end < 0)
            end = text.size();
        QStringView line = QStringView(text).sliced(from, end - from);
        from = end + 1;
        ++number;
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (number == 1 && line.startsWith(u'#')) {
            if (statedDate(line.toString()).isNull()) {
                error =
                    u"%1: a primeira linha deveria dar a data da lista (# AAAA-MM-DD)"_s.arg(path);
                return false;
            }
            headerLine = 2;
            continue;
        }
        if (number == headerLine) {
            if (line != header) {
                error = u"%1, linha %2: deveria ser “%3”"_s.arg(path).arg(number).arg(header);
                return false;
            }
            continue;
        }
        values = line.split(u';');
        if (values.size() != fields ||
            std::any_of(values.begin(), values.end(), [](QStringView v) { return v.isEmpty(); })) {
            error = u"%1, linha %2: esperados %3 campos"_s.arg(path).arg(number).arg(fields);
            return false;
        }
        if (values[0].size() != codeDigits || !allAsciiDigits(values[0])) {
            error = u"%1, linha %2: o código deveria ter %3 dígitos"_s.arg(path).arg(number).arg(
                codeDigits);
            return false;
        }
        row(values);
    }
    if (number < headerLine) {
        error = u"%1, linha %2: deveria ser “%3”"_s.arg(path).arg(number + 1).arg(header);
        return false;
    }
    return true;
}

// The lines of a list that are neither blank nor a comment.
qsizetype listLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    qsizetype lines = 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        lines += !line.trimmed().isEmpty() && !line.startsWith('#');
    return lines;
}

// Reads the list `name` with `row`: the one built into the program, unless
// the folder holds a list that states a later date. One that states a later
// date but cannot be read, or holds far fewer entries than the built-in one
// (a copy cut short, a list trimmed by hand), is refused, and the built-in
// one read instead.
// `drop` forgets what `row` made of a list that failed.
ReferenceData::Source readList(const Reference& ref, const QString& name, const QString& header,
                               qsizetype fields, qsizetype codeDigits,
                               const std::function<void(const QList<QStringView>&)>& row,
                               const std::function<void()>& drop)
{
    const QString builtIn = u":/reference/"_s + name;
    const QString beside = folderLocked(ref) + u'/' + name;
    ReferenceData::Source source{builtIn, fileDate(builtIn), {}};
    const QDate besideDate = QFile::exists(beside) ? fileDate(beside) : QDate();
    if (besideDate.isValid() && (!source.date.isValid() || besideDate > source.date)) {
        QString error;
        const qsizetype builtInLines = listLines(builtIn);
        if (listLines(beside) * 10 < builtInLines * 9)
            source.refused =
                u"%1: tem bem menos linhas (%2) que a lista do programa (%3)"_s.arg(beside)
                    .arg(listLines(beside))
                    .arg(builtInLines);
        else if (readCsv(beside, header, fields, codeDigits, row, error))
            return {beside, besideDate, {}};
        else {
            drop();
            source.refused = error;
        }
    }
    QString error;
    if (!readCsv(builtIn, header, fields, codeDigits, row, error)) {
        drop();
        source.refused = error;
    }
    return source;
}

template <typename Entry>
void finish(List<Entry>& list, QList<Entry>&& entries, const ReferenceData::Source& source)
{
    list.read = true;
    list.source = source;
    list.entries = std::move(entries);
    list.entries.squeeze();
    list.byCode.clear();
    list.byCode.reserve(list.entries.size());
    for (qsizetype i = 0; i < list.entries.size(); ++i)
        list.byCode.insert(list.entries[i].value.code, i);
}

void readMunicipalitiesLocked(Reference& ref)
{
    if (ref.municipalities.read)
        return;
    QList<MunicipalityEntry> entries;
    entries.reserve(5600);
    const ReferenceData::Source source = readList(
        ref, u"municipios.csv"_s, u"codigo;nome;uf"_s, 3, 7,
        [&](const QList<QStringView>& row) {
            MunicipalityEntry entry{{row[0].toString(), row[1].toString(), row[2].toString()}, {}};
            const QString folded = foldForSearch(row[1]);
            entry.search = {folded + u' ' + entry.value.state.toLower() + u' ' + entry.value.code,
                            0, int(folded.size())};
            entries.append(std::move(entry));
        },
        [&] { entries.clear(); });
    finish(ref.municipalities, std::move(entries), source);
}

void readBanksLocked(Reference& ref)
{
    if (ref.banks.read)
        return;
    QList<BankEntry> entries;
    const ReferenceData::Source source = readList(
        ref, u"bancos.csv"_s, u"codigo;nome"_s, 2, 3,
        [&](const QList<QStringView>& row) {
            BankEntry entry{{row[0].toString(), row[1].toString()}, {}};
            const QString folded = foldForSearch(row[1]);
            entry.search = {entry.value.code + u' ' + folded, int(entry.value.code.size()) + 1,
                            int(folded.size())};
            entries.append(std::move(entry));
        },
        [&] { entries.clear(); });
    finish(ref.banks, std::move(entries), source);
}

// Whether every typed word begins one of `words` (separated by blanks),
// each after the last.
bool wordsBegin(const QList<QStringView>& typed, QStringView words)
{
    qsizetype next = 0;
    for (QStringView word : typed) {
        for (;;) {
            if (next >= words.size())
                return false;
            qsizetype end = words.indexOf(u' ', next);
            if (end < 0)
                end = words.size();
            const bool begins = words.sliced(next, end - next).startsWith(word);
            next = end + 1;
            if (begins)
                break;
        }
    }
    return true;
}

// The entries that match `typed`, best first; `exactCode` (if not empty)
// is a code that counts as the name typed in full.
template <typename Entry, typename Value>
QList<Value> search(const QList<Entry>& entries, const QString& typed, const QString& exactCode,
                    qsizetype limit)
{
    const QString folded = foldForSearch(typed);
    if (folded.isEmpty())
        return {};
    const QList<QStringView> typedWords = QStringView(folded).split(u' ');
    struct Found
    {
        int rank;
        const Entry* entry;
    };
    QList<Found> found;
    for (const Entry& entry : entries) {
        const bool code = entry.value.code == exactCode;
        if (!code && !wordsBegin(typedWords, entry.search.words))
            continue;
        const QStringView name = entry.search.name();
        const int rank = code || name == folded ? 0 : name.startsWith(folded) ? 1 : 2;
        found.append({rank, &entry});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        const int byName = a.entry->search.name().compare(b.entry->search.name());
        if (byName != 0)
            return byName < 0;
        return a.entry->tieBreak() < b.entry->tieBreak();
    });
    if (limit >= 0 && found.size() > limit)
        found.resize(limit);
    QList<Value> values;
    values.reserve(found.size());
    for (const Found& f : std::as_const(found))
        values.append(f.entry->value);
    return values;
}

enum class Known
{
    Yes,
    No,
    Unknowable
};

// Whether `code` is on a list; when `readNow` is false and the list has not
// been read yet, that is not known.
template <typename Entry>
Known known(List<Entry>& list, void (*read)(Reference&), const QString& code, bool readNow)
{
    Reference& ref = reference();
    QMutexLocker lock(&ref.mutex);
    if (!list.read && !readNow)
        return Known::Unknowable;
    read(ref);
    if (list.entries.isEmpty())
        return Known::Unknowable;
    return list.byCode.contains(code) ? Known::Yes : Known::No;
}

Known knownMunicipality(const QString& code, bool readNow)
{
    return known(reference().municipalities, readMunicipalitiesLocked, code, readNow);
}

Known knownBank(const QString& code, bool readNow)
{
    return known(reference().banks, readBanksLocked, code, readNow);
}

} // namespace

// ---- The checks ----

QString checkCnpj(const QString& text)
{
    const QString cnpj = cnpjForStorage(text);
    if (cnpj.isEmpty())
        return {};
    const auto refused =
        firstRefused(cnpj, [](QChar c) { return isAsciiDigit(c) || (c >= u'A' && c <= u'Z'); });
    if (refused)
        return u"O CNPJ só tem números e letras de A a Z; %1 não vale."_s.arg(quoted(*refused));
    if (cnpj.size() != 14)
        return u"O CNPJ tem 14 caracteres sem a pontuação; foram digitados %1."_s.arg(cnpj.size());
    if (!allAsciiDigits(QStringView(cnpj).sliced(12)))
        return u"Os dois últimos caracteres do CNPJ (os dígitos verificadores) são números."_s;
    if (cnpj.count(cnpj[0]) == cnpj.size())
        return u"Não existe CNPJ com todos os caracteres iguais."_s;
    const int first = cnpjCheckDigit(QStringView(cnpj).first(12));
    const int second = cnpjCheckDigit(QStringView(cnpj).first(13));
    if (cnpj[12].unicode() - u'0' != first || cnpj[13].unicode() - u'0' != second)
        return u"Os dígitos verificadores do CNPJ não conferem: confira o que foi digitado."_s;
    return {};
}

QString digitsOf(const QString& text)
{
    QString digits;
    for (QChar c : text)
        if (isAsciiDigit(c))
            digits += c;
    return digits;
}

QString checkCep(const QString& text)
{
    const QString cep = cepForStorage(text);
    if (cep.isEmpty())
        return {};
    if (const auto refused = firstRefused(cep, isAsciiDigit))
        return u"O CEP só tem números; %1 não vale."_s.arg(quoted(*refused));
    if (cep.size() != 8)
        return u"O CEP tem 8 dígitos; foram digitados %1."_s.arg(cep.size());
    if (cep == u"00000000")
        return u"Não existe o CEP 00000-000."_s;
    return {};
}

QString checkTelephone(const QString& text)
{
    const QString number = telephoneForStorage(text);
    if (number.isEmpty())
        return text.trimmed().isEmpty() ? QString() : u"O telefone não tem números."_s;
    if (number.startsWith(u'+'))
        return u"O telefone é de outro país; a plataforma espera DDD e número do Brasil."_s;
    if (number.size() == 11 && number.startsWith(u'0') && number.mid(2, 2) == u"00")
        return {}; // 0800 and the like
    if (number.size() != 10 && number.size() != 11)
        return u"O telefone tem DDD e número, 10 ou 11 dígitos; foram digitados %1."_s.arg(
            number.size());
    if (number[0] == u'0' || number[1] == u'0')
        return u"Não existe o DDD %1."_s.arg(number.first(2));
    if (number.size() == 11 && number[2] != u'9')
        return u"Um celular tem 9 dígitos depois do DDD, começando por 9."_s;
    if (number.size() == 10 && (number[2] < u'2' || number[2] > u'5'))
        return u"Um telefone fixo tem 8 dígitos depois do DDD, começando por 2, 3, 4 ou 5."_s;
    return {};
}

bool ibgeCheckDigitMatches(QStringView code)
{
    if (code.size() != 7 || !allAsciiDigits(code))
        return false;
    if (std::find(std::begin(ibgeCheckDigitExceptions), std::end(ibgeCheckDigitExceptions), code) !=
        std::end(ibgeCheckDigitExceptions))
        return true;
    // Weights 1, 2, 1, 2, 1, 2 over the first six digits, adding up the
    // digits of each product.
    int sum = 0;
    for (int i = 0; i < 6; ++i) {
        const int product = (code[i].unicode() - u'0') * (i % 2 ? 2 : 1);
        sum += product / 10 + product % 10;
    }
    return code[6].unicode() - u'0' == (10 - sum % 10) % 10;
}

namespace {

QString ibgeCodeReason(const QString& text, bool readNow)
{
    const QString code = text.trimmed();
    if (code.isEmpty())
        return {};
    if (const auto refused = firstRefused(code, isAsciiDigit))
        return u"O código IBGE do município só tem números; %1 não vale."_s.arg(quoted(*refused));
    if (code.size() != 7)
        return u"O código IBGE do município tem 7 dígitos; foram digitados %1."_s.arg(code.size());
    const Known known = knownMunicipality(code, readNow);
    if (known == Known::Yes)
        return {};
    if (!ibgeCheckDigitMatches(code))
        return u"O dígito verificador do código IBGE não confere: confira o que foi digitado."_s;
    if (known == Known::No)
        return u"Nenhum município tem o código IBGE %1."_s.arg(code);
    return {};
}

QString bankCodeReason(const QString& text, bool readNow)
{
    const QString code = text.trimmed();
    if (code.isEmpty())
        return {};
    if (const auto refused = firstRefused(code, isAsciiDigit))
        return u"O código do banco só tem números; %1 não vale."_s.arg(quoted(*refused));
    if (code.size() != 3)
        return u"O código do banco tem 3 dígitos (por exemplo, 001)."_s;
    if (knownBank(code, readNow) == Known::No)
        return u"Nenhum banco conhecido tem o código %1."_s.arg(code);
    return {};
}

} // namespace

QString checkIbgeCode(const QString& text)
{
    return ibgeCodeReason(text, true);
}

QString checkIbgeCodeOnceRead(const QString& text)
{
    return ibgeCodeReason(text, false);
}

QString checkBankCode(const QString& text)
{
    return bankCodeReason(text, true);
}

QString checkBankCodeOnceRead(const QString& text)
{
    return bankCodeReason(text, false);
}

QString checkEmail(const QString& text)
{
    const QString email = text.trimmed();
    if (email.isEmpty())
        return {};
    if (std::any_of(email.begin(), email.end(), [](QChar c) { return c.isSpace(); }))
        return u"O e-mail não pode ter espaços."_s;
    if (const auto refused = firstRefused(
            email, [](QChar c) { return !u",;:<>()[]\\\""_s.contains(c) && c.isPrint(); }))
        return u"O e-mail não pode ter %1."_s.arg(quoted(*refused));
    const qsizetype at = email.indexOf(u'@');
    if (at < 0)
        return u"Falta o @ no e-mail (por exemplo, nome@empresa.com.br)."_s;
    if (email.indexOf(u'@', at + 1) >= 0)
        return u"O e-mail tem mais de um @."_s;
    if (at == 0)
        return u"Falta o nome antes do @ no e-mail."_s;
    const QStringView domain = QStringView(email).sliced(at + 1);
    if (domain.isEmpty())
        return u"Falta o domínio depois do @ no e-mail (por exemplo, empresa.com.br)."_s;
    const QList<QStringView> labels = domain.split(u'.');
    const QStringView last = labels.constLast();
    const bool labelsOk = std::all_of(labels.begin(), labels.end(), [](QStringView label) {
        return !label.isEmpty() && !label.startsWith(u'-') && !label.endsWith(u'-');
    });
    const bool lastOk = last.size() >= 2 &&
                        std::all_of(last.begin(), last.end(), [](QChar c) { return c.isLetter(); });
    if (labels.size() < 2 || !labelsOk || !lastOk)
        return u"O domínio do e-mail (depois do @) está incompleto: falta algo como empresa.com.br."_s;
    return {};
}

QString foldForSearch(QStringView text)
{
    QString kept;
    kept.reserve(text.size());
    for (QChar c : text)
        if (!isApostrophe(c))
            kept += c;
    const QString decomposed = kept.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    bool gap = false;
    for (QChar c : decomposed) {
        if (c.isMark())
            continue;
        if (!c.isLetterOrNumber()) {
            gap = true;
            continue;
        }
        if (gap && !folded.isEmpty())
            folded += u' ';
        gap = false;
        folded += c.toLower();
    }
    return folded;
}

// ---- ReferenceData ----

QString ReferenceData::Municipality::label() const
{
    return u"%1 - %2 (%3)"_s.arg(name, state, code);
}

QString ReferenceData::Bank::label() const
{
    return u"%1 - %2"_s.arg(code, name);
}

QString ReferenceData::folder()
{
    Reference& ref = reference();
    QMutexLocker lock(&ref.mutex);
    return folderLocked(ref);
}

void ReferenceData::setFolder(const QString& folder)
{
    Reference& ref = reference();
    QMutexLocker lock(&ref.mutex);
    ref.folder = folder;
    ref.municipalities = {};
    ref.banks = {};
    ref.background = {};
}

bool ReferenceData::isRead()
{
    Reference& ref = reference();
    QMutexLocker lock(&ref.mutex);
    return ref.municipalities.read && ref.banks.read;
}

void ReferenceData::whenRead(QObject* context, std::function<void()> done)
{
    Reference& ref = reference();
    QFuture<void> future;
    {
        QMutexLocker lock(&ref.mutex);
        if (ref.municipalities.read && ref.banks.read)
            ref.background = {};
        else if (!ref.background.isValid() || ref.background.isFinished()) {
            auto promise = std::make_shared<QPromise<void>>();
            promise->start();
            ref.background = promise->future();
            QThreadPool::globalInstance()->start([promise] {
                Reference& ref = reference();
                {
                    QMutexLocker lock(&ref.mutex);
                    readMunicipalitiesLocked(ref);
                    readBanksLocked(ref);
                }
                promise->finish();
            });
        }
        future = ref.background;
    }
    if (!future.isValid()) {
        done();
        return;
    }
    // The watcher goes with `context`, so `done` never runs after it.
    auto* watcher = new QFutureWatcher<void>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, done = std::move(done)] {
                         watcher->deleteLater();
                         done();
                     });
    watcher->setFuture(future);
}

std::optional<ReferenceData::Municipality> ReferenceData::municipality(const QString& code)
{
    Reference& ref = reference();
    QMutexLocker lock(&ref.mutex);
    readMunicipalitiesLocked(ref);
    const auto it = ref.municipalities.byCode.constFind(code.trimmed());
    if (it == ref.municipalities.byCode.cend())
        return std::nullopt;
    return ref.municipalities.entries[*it].value;
}

QList<ReferenceData::Municipality> ReferenceData::findMunicipalities(const QString& typed,
                                                                     qsizetype limit)
{
    const QString trimmed = typed.trimmed();
    const QString code = trimmed.size() == 7 && allAsciiDigits(trimmed) ? trimmed : QString();
    Reference& ref = reference();
    QMutexLocker lock(&ref.mutex);
    readMunicipalitiesLocked(ref);
    return search<MunicipalityEntry, Municipality>(ref.municipalities.entries, typed, code, limit);
}

qsizetype ReferenceData::municipalityCount()
{
    Reference& ref = reference();
    QMutexLocker lock(&ref.mutex);
    readMunicipalitiesLocked(ref);
    return ref.municipalities.entries.size();
}

ReferenceData::Source ReferenceData::municipalitiesSource()
{
    Reference& ref = reference();
    QMutexLocker lock(&ref.mutex);
    readMunicipalitiesLocked(ref);
    return ref.municipalities.source;
}

std::optional<ReferenceData::Bank> ReferenceData::bank(const QString& code)
{
    Reference& ref = reference();
    QMutexLocker lock(&ref.mutex);
    readBanksLocked(ref);
    const auto it = ref.banks.byCode.constFind(code.trimmed());
    if (it == ref.banks.byCode.cend())
        return std::nullopt;
    return ref.banks.entries[*it].value;
}

QList<ReferenceData::Bank> ReferenceData::findBanks(const QString& typed, qsizetype limit)
{
    const QString trimmed = typed.trimmed();
    const QString code = !trimmed.isEmpty() && trimmed.size() <= 3 && allAsciiDigits(trimmed)
                             ? trimmed.rightJustified(3, u'0')
                             : QString();
    Reference& ref = reference();
    QMutexLocker lock(&ref.mutex);
    readBanksLocked(ref);
    return search<BankEntry, Bank>(ref.banks.entries, typed, code, limit);
}

qsizetype ReferenceData::bankCount()
{
    Reference& ref = reference();
    QMutexLocker lock(&ref.mutex);
    readBanksLocked(ref);
    return ref.banks.entries.size();
}

ReferenceData::Source ReferenceData::banksSource()
{
    Reference& ref = reference();
    QMutexLocker lock(&ref.mutex);
    readBanksLocked(ref);
    return ref.banks.source;
}

namespace {

// What each character of U+0080…U+024F folds to for finding: an ASCII
// letter or digit, 0 to drop it, or 1 to keep it (a letter without an
// ASCII base).
const std::array<char, 0x250 - 0x80>& findFoldTable()
{
    static const std::array<char, 0x250 - 0x80> table = [] {
        std::array<char, 0x250 - 0x80> t{};
        for (char16_t c = 0x80; c < 0x250; ++c) {
            const QString folded = foldForSearch(QString(QChar(c)));
            char to = 0;
            if (folded.size() == 1 && folded.at(0).unicode() < 0x80)
                to = char(folded.at(0).unicode());
            else if (!folded.isEmpty())
                to = 1;
            t[c - 0x80] = to;
        }
        return t;
    }();
    return table;
}

} // namespace

void appendFoldedForFind(std::string_view utf8, std::string& out)
{
    const auto& table = findFoldTable();
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            if (b >= 'A' && b <= 'Z')
                out += char(b - 'A' + 'a');
            else if ((b >= 'a' && b <= 'z') || (b >= '0' && b <= '9'))
                out += char(b);
            ++i;
            continue;
        }
        // A two-byte character of the Latin ranges folds by the table; any
        // other is kept as it is, lower or upper case.
        const size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (length == 2 && i + 1 < utf8.size()) {
            const char16_t c = char16_t(((b & 0x1F) << 6) | (utf8[i + 1] & 0x3F));
            if (c >= 0x80 && c < 0x250) {
                const char to = table[c - 0x80];
                if (to > 1)
                    out += to;
                else if (to == 1)
                    out.append(utf8.substr(i, 2));
                i += 2;
                continue;
            }
        }
        out.append(utf8.substr(i, std::min(length, utf8.size() - i)));
        i += length;
    }
}

std::string foldForFind(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    std::string out;
    appendFoldedForFind(std::string_view(utf8.constData(), size_t(utf8.size())), out);
    return out;
}
