#pragma once

#include "checks/valueforms.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QObject;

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
// The form it is stored in: cnpjForStorage (checks/valueforms.h).
QString checkCnpj(const QString& text);

// A CEP: 8 digits; dots, slashes, hyphens and blanks are ignored as in a
// CNPJ, so "01310-100" (and the old "01.310-100") are fine.
QString checkCep(const QString& text);
// A Brazilian telephone: DDD and number, 10 or 11 digits once
// telephoneForStorage (checks/valueforms.h) has dropped the punctuation, +55,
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

// Any of the checks above.
using FieldCheck = QString (*)(const QString& value);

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

// As checkIbgeCode and checkBankCode, for what is shown before the lists
// are needed (the list windows' rows): until the list has been read, whether
// the code is on it is not checked. ReferenceData::whenRead says when.
QString checkIbgeCodeOnceRead(const QString& text);
QString checkBankCodeOnceRead(const QString& text);

// The municipality and bank lists of checks/reference/, built into the
// program, read the first time they are needed (never at start-up) and
// kept. A list in the folder `reference` beside the program (as
// scripts/update-reference-data makes them) is read instead when it states
// a later date on its first line ("# 2026-12-12 …") than the built-in one.
// Safe to call from any thread.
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
    // Where a list was read from (":/reference/…" for the built-in one),
    // the date it states, and why a later list of the folder was refused
    // ("" when none was).
    struct Source
    {
        QString path;
        QDate date;
        QString refused;
    };

    // The folder that may hold later lists: the one set, or else
    // "reference" beside the executable. Setting it (an empty string goes
    // back to the default) drops what was read, to be read again.
    static QString folder();
    static void setFolder(const QString& folder);

    // Whether both lists have been read.
    static bool isRead();
    // Reads both lists on a thread of the pool, unless they have been read,
    // and then calls `done` on `context`'s thread; never once `context` is
    // gone.
    static void whenRead(QObject* context, std::function<void()> done);

    static std::optional<Municipality> municipality(const QString& code);
    // The municipalities of which every typed word, in order, begins a word
    // of the name (or is the state or begins the code), compared by
    // foldForSearch: "sao pau" finds São Paulo - SP. The name typed in full
    // comes first, then names that begin with what was typed, then the
    // others; each group in the order of the names. At most `limit` of
    // them, all when it is negative.
    static QList<Municipality> findMunicipalities(const QString& typed, qsizetype limit = -1);
    static qsizetype municipalityCount();
    static Source municipalitiesSource();

    static std::optional<Bank> bank(const QString& code);
    // As findMunicipalities, over the code and the name; a code typed without
    // its leading zeros ("1") puts that bank first.
    static QList<Bank> findBanks(const QString& typed, qsizetype limit = -1);
    static qsizetype bankCount();
    static Source banksSource();
};
