#pragma once

#include "data/valueforms.h"

#include <QList>
#include <QString>
#include <QStringView>

class RecordSet;

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

// The checks behind the hints beside the fields. Each answers, in
// Portuguese, why the typed value is wrong, or an empty string when nothing
// is: an empty field is not wrong (whether it may stay empty is the
// window's business), and blanks around the value are ignored.

// A CNPJ, numeric ("11222333000181") or alphanumeric as issued from July
// 2026 ("12ABC34501DE35": twelve characters 0-9/A-Z, then two numeric check
// digits). The usual punctuation ("12.ABC.345/01DE-35") may be typed or
// pasted: dots, slashes, hyphens and blanks are ignored wherever they are,
// so a masked field whose text is only punctuation counts as empty.
// Lower-case letters are taken as upper case.
// The form it is stored in: cnpjForStorage (data/valueforms.h).
QString checkCnpj(const QString& text);

// A CEP: 8 digits; dots, slashes, hyphens and blanks are ignored as in a
// CNPJ, so "01310-100" (and the old "01.310-100") are fine.
QString checkCep(const QString& text);
// A Brazilian telephone: DDD and number, 10 or 11 digits once
// telephoneForStorage (data/valueforms.h) has dropped the punctuation, +55,
// the long-distance 0 and an extension; a mobile number (11 digits) begins
// with 9, a fixed one (10) with 2 to 5, and no DDD has a 0.
QString checkTelephone(const QString& text);
// The digits of a text (a typed CEP, a telephone), every other character
// dropped.
QString digitsOf(const QString& text);

// An IBGE municipality code: 7 digits, the right check digit, and a
// municipality of the reference list (that part is skipped when the list
// cannot be read, rather than flag every code).
QString checkIbgeCode(const QString& text);
// Whether the 7th digit of a 7-digit code is its IBGE check digit. Nine real
// municipalities have codes that do not follow the rule; they pass.
bool ibgeCheckDigitMatches(QStringView code);

// A bank's 3-digit COMPE code, of a bank in the reference list (that part is
// skipped when the list cannot be read).
QString checkBankCode(const QString& text);

// The shape of an e-mail address: name@domain.tld, no blanks.
QString checkEmail(const QString& text);

// What the checks find wrong with a row of `set`: for each (column, check)
// whose check has something to say, the column's label and the reason, one
// per line; "" when nothing is wrong.
using FieldCheck = QString (*)(const QString& value);
QString rowHint(const RecordSet* set, int row,
                std::initializer_list<std::pair<const char*, FieldCheck>> checks);

// The form in which names are compared when searching: lower case, accents
// and other marks removed (NFKD), apostrophes dropped ("d'Água" -> "dagua"),
// and every other character that is not a letter or digit turned into a
// single blank between words ("Embu-Guaçu" -> "embu guacu"), none at the
// ends.
QString foldForSearch(QStringView text);

// The form in which a list's rows are compared when finding: like
// foldForSearch, but with every character that is not a letter or digit
// dropped, so "12.345.678/0001-95" and "12345678000195" read alike, as do
// "São Paulo" and "sao paulo". On UTF-8 bytes, appended to `out`: a long
// list is folded without a QString per cell.
void appendFoldedForFind(std::string_view utf8, std::string& out);
std::string foldForFind(const QString& text);

// The municipality and bank lists of data/reference/, read from their
// folder the first time they are needed (never at start-up) and kept. Safe
// to call from any thread.
class ReferenceData
{
public:
    struct Municipality
    {
        QString code;  // 7 digits
        QString name;  // with its accents
        QString state; // "SP"
        // "São Paulo - SP (3550308)"
        QString label() const;
    };
    struct Bank
    {
        QString code; // 3 digits
        QString name;
        // "001 - Banco do Brasil S.A."
        QString label() const;
    };

    // The folder of municipios.csv and bancos.csv: the one set, or else
    // "reference" beside the executable. Setting it (an empty string goes
    // back to the default) drops what was read, to be read again from there.
    static QString folder();
    static void setFolder(const QString& folder);

    static std::optional<Municipality> municipality(const QString& code);
    // The municipalities of which every typed word, in order, begins a word
    // of the name (or is the state or begins the code), compared by
    // foldForSearch: "sao pau" finds São Paulo - SP. The name typed in full
    // comes first, then names that begin with what was typed, then the
    // others; each group in the order of the names. At most `limit` of
    // them, all when it is negative.
    static QList<Municipality> findMunicipalities(const QString& typed, qsizetype limit = -1);
    static qsizetype municipalityCount();
    // Why municipios.csv could not be read; empty once it was.
    static QString municipalitiesError();

    static std::optional<Bank> bank(const QString& code);
    // As findMunicipalities, over the code and the name; a code typed without
    // its leading zeros ("1") puts that bank first.
    static QList<Bank> findBanks(const QString& typed, qsizetype limit = -1);
    static qsizetype bankCount();
    static QString banksError();
};
