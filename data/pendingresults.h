#pragma once

#include "data/platformjournal.h"

#include <QStringList>

class Tdm;
class UserNotices;

enum class KeptResult
{
    Stored,        // the record holds it now
    AlreadyStored, // the record held it already
    Gone,          // no record has its key any more
    Conflict       // the record was changed meanwhile: it holds other values
};

// Stores a platform result kept in the journal in its record, sending
// nothing to the platform: one update of the columns the platform gave,
// which finds the record by its key and, unless `overwrite`, only while its
// identifying columns and those columns still hold what they held when the
// request was sent (so another workstation's values are never overwritten
// unasked). Stored and AlreadyStored take the entry out of the journal and
// bring the open record sets up to date. A database error goes on to the
// caller and the entry stays.
KeptResult storeKeptResult(Tdm& dm, const PendingResult& entry, bool overwrite = false);

// The kept results of the current database (those of `tables` only, when
// given) stored in their records. The user is told which were stored and,
// with `reportKept`, which stay kept and why. Errors are told, not thrown.
void storeKeptResults(Tdm& dm, UserNotices* notices, const QStringList& tables = {},
                      bool reportKept = false);

// Why a result stays kept, for the user.
QString keptReason(KeptResult result);
