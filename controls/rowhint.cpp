/*
 * Builds a grid row's hint by running each column's check on that row's cell text and joining the
 * non-empty reasons, each after its field's label. Once ReferenceData has read its lists, the grid
 * is told that its hints changed.
 */
#include "controls/rowhint.h"

#include "controls/dbgrid.h"
#include "data/recordset.h"

#include <QStringList>

QString rowHint(const RecordSet* set, int row,
                std::initializer_list<std::pair<const char*, FieldCheck>> checks)
{
    QStringList reasons;
    for (const auto& [column, check] : checks) {
        const Field& field = set->FieldByName(QString::fromLatin1(column));
        const QString reason = check(set->cellText(row, field.Index()));
        if (!reason.isEmpty())
            reasons << field.DisplayLabel() + QStringLiteral(": ") + reason;
    }
    return reasons.join(QLatin1Char('\n'));
}

void repaintRowHintsOnceRead(DBGrid* grid)
{
    ReferenceData::whenRead(grid, [grid] { grid->rowHintsChanged(); });
}
