#pragma once

#include "checks/fieldchecks.h"

#include <initializer_list>
#include <utility>

class RecordSet;

// What the checks find wrong with a row of `set`: for each (column, check)
// whose check has something to say, the column's label and the reason, one
// per line; "" when nothing is wrong.
QString rowHint(const RecordSet* set, int row,
                std::initializer_list<std::pair<const char*, FieldCheck>> checks);
