#pragma once

// The six platform operations of tst_nothinglost and of its second
// program, platformclient, over the records that init() makes.

#include "data/notices.h"
#include "data/untDM.h"
#include "platform/operation.h"

#include <QString>

#include <utility>
#include <vector>

struct LostOperation
{
    const char* name;
    const char* table;
    const char* keyColumn;
    int key; // the record's
    const char* method;
    const char* path; // the resource; an update adds the record's identifier
    void (*run)(Tdm&, UserNotices&);
    const char* success;
    // The members of "_dados" the record takes, and their columns.
    std::vector<ReplyColumn> members;
};

const std::vector<LostOperation>& lostOperations();

// Opens the record sets the operation's window shows, on its record.
void openRecord(Tdm& dm, const LostOperation& op);
