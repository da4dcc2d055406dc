#pragma once

#include "platform/keptresults.h"

#include <QStringList>

class Tdm;
class UserNotices;

enum class KeptResult
{
    Stored,        // the record holds it now
    AlreadyStored, // the record held it already
    Gone,          // no record has its key any more, or another record has it now
    Conflict       // the record was changed meanwhile: it holds other values
};

// The database the connection reaches, as the kept results name it; the
// results an older version kept under the name Connect.ini gives it are
// claimed for it.
QString keptResultsDatabase(Tdm& dm);

// Stores a platform result kept on this workstation in its record, sending
// nothing to the platform: one update of the columns the platform gave,
// which finds the record by its key and its identifying columns (a key
// another record holds now is no match, `overwrite` or not) and, unless
// `overwrite`, only while those columns still hold what they held when the
// request was sent (so another workstation's values are never overwritten
// unasked). Stored and AlreadyStored take the entry out of the store and
// bring the open record sets up to date. A database error goes on to the
// caller and the entry stays.
KeptResult storeKeptResult(Tdm& dm, const PendingResult& entry, bool overwrite = false);

// The kept results of the current database (those of `tables` only, when
// given) stored in their records, each on its own: one the database refuses
// keeps its reason and the others go on. The user is told which were stored
// and, with `reportKept`, which stay kept and why. Errors are told, not
// thrown.
void storeKeptResults(Tdm& dm, UserNotices* notices, const QStringList& tables = {},
                      bool reportKept = false);

// Results the platform gave while the connection was gone are stored once it
// is back.
void storeKeptResultsOnReconnection(Tdm& dm);

// Why a result stays kept, for the user.
QString keptReason(KeptResult result);
// Why a result marked PendingResult::confirmFirst stays kept.
QString confirmFirstReason();
