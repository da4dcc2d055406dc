#pragma once

#include "checks/fieldchecks.h"

#include <initializer_list>
#include <utility>

class DBGrid;
class RecordSet;

// What the checks find wrong with a row of `set`: for each (column, check)
// whose check has something to say, the column's label and the reason, one
// per line; "" when nothing is wrong.
QString rowHint(const RecordSet* set, int row,
                std::initializer_list<std::pair<const char*, FieldCheck>> checks);

// Reads the reference lists in the background and then repaints `grid`'s
// row indicator and describes its current row again, whose hints check
// codes against them once read (checkIbgeCodeOnceRead): the list's first
// paint does not wait for them.
void repaintRowHintsOnceRead(DBGrid* grid);
