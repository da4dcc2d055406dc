#include "checks/valueforms.h"

#include "data/tables.h"

#include <QHash>

namespace {

// A character as a form keeps it: a digit of another script ("１", "٣")
// as its ASCII digit, a full-width letter or sign ("Ａ", "／") as the ASCII
// one it stands for, as an input method or a copied document may give them.
QChar plain(QChar c)
{
    if (c.unicode() < 0x80)
        return c;
    if (c.category() == QChar::Number_DecimalDigit)
        return QChar(u'0' + c.digitValue());
    if (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E)
        return QChar(c.unicode() - 0xFEE0);
    return c;
}

// Dots, slashes, blanks and hyphens of any kind, and the invisible marks a
// copy from a web page or a document brings along (a soft hyphen, a
// zero-width space).
bool isSeparator(QChar c)
{
    return c == u'.' || c == u'/' || c == u'-' || c.isSpace() ||
           c.category() == QChar::Punctuation_Dash || c == QChar(0x2212) ||
           c.category() == QChar::Other_Format;
}

QString withoutSeparators(const QString& text)
{
    QString bare;
    bare.reserve(text.size());
    for (QChar c : text) {
        c = plain(c);
        if (!isSeparator(c))
            bare += c;
    }
    return bare;
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

const QHash<QString, ValueForm>& formsByColumn()
{
#define TREVALO_FORM_OF(name, kind, size, required, label, form)                                   \
    {QStringLiteral(#name), ValueForm::form},
    static const QHash<QString, ValueForm> forms = {
        TREVALO_USUARIOS_COLUMNS(TREVALO_FORM_OF) TREVALO_EMPRESA_COLUMNS(TREVALO_FORM_OF)
            TREVALO_BOLETOCEDENTE_COLUMNS(TREVALO_FORM_OF)
                TREVALO_BOLETOCONTA_COLUMNS(TREVALO_FORM_OF)
                    TREVALO_BOLETOCONVENIO_COLUMNS(TREVALO_FORM_OF)};
#undef TREVALO_FORM_OF
    return forms;
}

} // namespace

QString cnpjForStorage(const QString& text)
{
    QString cnpj = withoutSeparators(text);
    // Only a..z: QString::toUpper would turn "ß" into "SS".
    for (QChar& c : cnpj)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    return cnpj;
}

QString cepForStorage(const QString& text)
{
    return withoutSeparators(text);
}

QString telephoneForStorage(const QString& text)
{
    QString digits;
    bool international = false;
    for (QChar c : text) {
        c = plain(c);
        if (isAsciiDigit(c))
            digits += c;
        else if (c == u'+' && digits.isEmpty())
            international = true;
        // "0xx11": the carrier's place, not an extension.
        else if (c.isLetter() && !digits.isEmpty() && digits != u"0")
            break; // "r.22", "ramal 22", "ext. 22", "x22"
        else if ((c == u'/' || c == u';' || c == u',' || c == u'(') && digits.size() >= 8)
            break; // a second number: "(11) 3333-4444 / 3333-5555", "… (11) 3333-5555"
    }
    // "00" is how a number abroad is dialled from Brazil.
    if (!international && digits.startsWith(u"00")) {
        international = true;
        digits.remove(0, 2);
    }
    // 0300, 0500, 0800 and 0900 numbers have no DDD: kept whole.
    if (!international && digits.size() == 11 && QStringView(digits).first(4).endsWith(u"00") &&
        digits.startsWith(u'0') && QStringLiteral("3589").contains(digits[1]))
        return digits;
    if (international) {
        if (digits.startsWith(u"55"))
            digits.remove(0, 2);
        else if (!digits.isEmpty())
            return u'+' + digits; // another country's: kept, and its check says so
    } else if (digits.startsWith(u'0')) {
        // No DDD begins with 0: it is the long-distance prefix, which may
        // carry a carrier's two digits.
        digits.remove(0, 1);
        if (digits.size() == 12 || digits.size() == 13)
            digits.remove(0, 2);
    } else if ((digits.size() == 12 || digits.size() == 13) && digits.startsWith(u"55")) {
        digits.remove(0, 2); // the country written without its "+"
    }
    return digits;
}

QString inForm(ValueForm form, const QString& value)
{
    QString stored;
    switch (form) {
    case ValueForm::Cnpj:
        stored = cnpjForStorage(value);
        break;
    case ValueForm::Cep:
        stored = cepForStorage(value);
        break;
    case ValueForm::Telephone:
        stored = telephoneForStorage(value);
        break;
    case ValueForm::AsTyped:
    case ValueForm::Secret:
        return value;
    }
    // A typed text left empty is "", which the database keeps as such, not
    // a null.
    if (stored.isNull() && !value.isNull())
        stored = QStringLiteral("");
    return stored;
}

ValueForm valueFormOf(QStringView column)
{
    return formsByColumn().value(column.toString(), ValueForm::AsTyped);
}
