#pragma once

#include <QString>
#include <QStringView>

// The form some columns keep their values in, whatever way they were typed,
// pasted or copied. data/tables.h gives each column its form; every write
// of the data-bound controls (FieldLink) and the copy from the company go
// through storedForm (data/recordset.h).
enum class ValueForm
{
    AsTyped,
    // 14 characters: no punctuation or blanks, letters upper case.
    Cnpj,
    // The 8 digits, without the hyphen, dots or blanks.
    Cep,
    // DDD and number, 10 or 11 digits, without +55, the long-distance 0 or
    // an extension.
    Telephone,
    // Kept as typed and never shown: grids mask it and finding skips it
    // (an agreement's API secret).
    Secret,
};

// In the three forms below, a digit of another script ("１２") counts as
// its ASCII digit and a full-width letter or sign as its ASCII one; a dash
// of any kind counts as a hyphen, and invisible marks (a soft hyphen, a
// zero-width space) as blanks.

// The CNPJ as the program stores it: dots, slashes, hyphens and blanks
// dropped wherever they are, a..z upper-cased. Anything else is kept, for
// the check to point at.
QString cnpjForStorage(const QString& text);
// The CEP without its dots, hyphen, slashes and blanks.
QString cepForStorage(const QString& text);
// The Brazilian number in a telephone as it is written or copied:
// "+55 (11) 3333-4444", "0 11 3333-4444", "(011) 3333-4444",
// "0 21 11 3333-4444" (a carrier's code), "(11) 3456-7890 r.22" and
// "ramal 22" all keep "1133334444"-like digits. An extension begins at the
// first letter after a digit, a second number at a slash, semicolon, comma
// or parenthesis after eight digits. What cannot be a number keeps all its
// digits (the check says why it is wrong).
QString telephoneForStorage(const QString& text);

QString inForm(ValueForm form, const QString& value);

// The form of a column of the program's tables, by its name (a column
// present in two tables has the same form in both); AsTyped for any other.
ValueForm valueFormOf(QStringView column);
