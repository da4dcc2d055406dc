#include "platform/pendingresults.h"

#include "platform/operationlog.h"
#include "platform/platformjson.h"

#include "data/errors.h"
#include "data/notices.h"
#include "data/untDM.h"

#include <QTimer>

namespace {

SqlValue textValue(const std::optional<QString>& value)
{
    return value ? SqlValue::fromText(*value) : SqlValue::null();
}

// The record set over the entry's table, and its fields for the entry's
// columns: the store is a file, so its names are only used when they are
// the program's own.
struct Target
{
    QString table; // as the program writes it
    RecordSet* set = nullptr;
    Field* key = nullptr;
    std::vector<Field*> locator;
    std::vector<Field*> columns;
};

Target targetOf(Tdm& dm, const PendingResult& entry)
{
    Target t;
    for (const auto& [table, set] : dm.ownedTables())
        if (table.compare(entry.table, Qt::CaseInsensitive) == 0) {
            t.table = table;
            t.set = set;
        }
    const auto field = [&](const QString& name) {
        Field* f = t.set ? t.set->FindField(name) : nullptr;
        if (!f)
            throw Failure(QStringLiteral("O resultado guardado da plataforma cita a coluna "
                                         "desconhecida \"%1.%2\".")
                              .arg(entry.table, name));
        return f;
    };
    t.key = field(entry.keyColumn);
    for (const auto& [column, value] : entry.locator)
        t.locator.push_back(field(column));
    for (const PendingColumn& c : entry.columns)
        t.columns.push_back(field(c.column));
    return t;
}

} // namespace

QString keptResultsDatabase(Tdm& dm)
{
    const QString identity = dm.BcoDados.databaseIdentity();
    keptResults().claim(dm.BcoDados.connectionString(), identity);
    return identity;
}

QString confirmFirstReason()
{
    return QStringLiteral("confirme em Pendências da Plataforma que é deste registro (a versão "
                          "anterior do programa não anotou o que o identifica)");
}

QString keptReason(KeptResult result)
{
    switch (result) {
    case KeptResult::Gone:
        return QStringLiteral("o registro não existe mais");
    case KeptResult::Conflict:
        return QStringLiteral("outra estação gravou outros valores no registro");
    case KeptResult::Stored:
    case KeptResult::AlreadyStored:
        break;
    }
    return {};
}

KeptResult storeKeptResult(Tdm& dm, const PendingResult& entry, bool overwrite)
{
    const Target t = targetOf(dm, entry);
    QStringList assignments;
    std::vector<SqlValue> params;
    for (size_t i = 0; i < entry.columns.size(); ++i) {
        assignments << t.columns[i]->FieldName() + QStringLiteral(" = ?");
        params.push_back(SqlValue::fromText(entry.columns[i].after));
    }
    // The record the request was sent for: its key, and what it was then.
    // A key given again to another record after this one was deleted does
    // not make that record this one.
    QString sameRecord = t.key->FieldName() + QStringLiteral(" = ?");
    std::vector<SqlValue> recordParams = {SqlValue::fromInteger(entry.key)};
    for (size_t i = 0; i < entry.locator.size(); ++i) {
        const QString& name = t.locator[i]->FieldName();
        sameRecord += QStringLiteral(" and (%1 is not distinct from ?").arg(name);
        recordParams.push_back(textValue(entry.locator[i].second));
        // A column the result fills in may hold the result already.
        for (const PendingColumn& c : entry.columns)
            if (c.column.compare(name, Qt::CaseInsensitive) == 0) {
                sameRecord += QStringLiteral(" or %1 is not distinct from ?").arg(name);
                recordParams.push_back(SqlValue::fromText(c.after));
            }
        sameRecord += QLatin1Char(')');
    }
    QString where = sameRecord;
    params.insert(params.end(), recordParams.begin(), recordParams.end());
    if (!overwrite) {
        for (size_t i = 0; i < entry.columns.size(); ++i) {
            where +=
                QStringLiteral(" and %1 is not distinct from ?").arg(t.columns[i]->FieldName());
            params.push_back(textValue(entry.columns[i].before));
        }
    }
    const QString& tableName = t.table;

    KeptResult result = KeptResult::Stored;
    if (!assignments.isEmpty() &&
        dm.BcoDados.execute(QStringLiteral("update %1 set %2 where %3")
                                .arg(tableName, assignments.join(QStringLiteral(", ")), where),
                            params) == 0) {
        // Not changed: gone, already holding the result, or changed by
        // someone else.
        QStringList names;
        for (Field* f : t.columns)
            names << f->FieldName();
        result = KeptResult::Gone;
        dm.BcoDados.query(QStringLiteral("select %1 from %2 where %3")
                              .arg(names.join(QStringLiteral(", ")), tableName, sameRecord),
                          recordParams, {}, [&](const RowView& row) {
                              bool same = true;
                              for (size_t i = 0; i < entry.columns.size(); ++i) {
                                  const std::string_view v = row.utf8(int(i));
                                  same = same && !row.isNull(int(i)) &&
                                         QString::fromUtf8(v.data(), qsizetype(v.size())) ==
                                             entry.columns[i].after;
                              }
                              result = same ? KeptResult::AlreadyStored : KeptResult::Conflict;
                          });
    }
    if (result != KeptResult::Stored && result != KeptResult::AlreadyStored)
        return result;

    if (t.set->Active()) {
        std::vector<std::pair<Field*, QString>> values;
        for (size_t i = 0; i < entry.columns.size(); ++i)
            values.emplace_back(t.columns[i], entry.columns[i].after);
        t.set->replaceStoredValues(t.set->findRow(t.key->FieldName(), QString::number(entry.key)),
                                   values);
    }
    if (entry.logRow > 0) {
        try {
            OperationLog(dm.BcoDados)
                .markStored(entry.logRow, PlatformReply(entry.reply.toUtf8()).loggedText(),
                            entry.platformId);
        } catch (const Failure&) {
            // The record holds the result; its log row says "Aceito" a
            // little longer.
        }
    }
    keptResults().remove(entry.id);
    return result;
}

void storeKeptResults(Tdm& dm, UserNotices* notices, const QStringList& tables, bool reportKept)
{
    QStringList stored, kept;
    try {
        for (const PendingResult& e : keptResults().entries(keptResultsDatabase(dm))) {
            if (!tables.isEmpty() && !tables.contains(e.table, Qt::CaseInsensitive))
                continue;
            const QString what =
                QStringLiteral("- %1, %2 (ID: %3)").arg(e.operation, e.description, e.platformId);
            // Each on its own: one the database cannot hold stays kept with
            // its reason, and the others go on.
            QString why = confirmFirstReason();
            if (e.confirmFirst) {
                kept << what + QStringLiteral(": ") + why;
                continue;
            }
            try {
                const KeptResult result = storeKeptResult(dm, e);
                if (result == KeptResult::Stored || result == KeptResult::AlreadyStored) {
                    stored << what;
                    continue;
                }
                why = keptReason(result);
            } catch (const DatabaseError& error) {
                if (error.connectionLost())
                    throw;
                why = error.message();
            } catch (const Failure& error) {
                why = error.message();
            }
            kept << what + QStringLiteral(": ") + why;
            if (why != e.lastFailure) {
                try {
                    keptResults().setLastFailure(e.id, why);
                } catch (const Failure&) {
                    // The reason is told below all the same.
                }
            }
        }
    } catch (const Failure& e) {
        if (reportKept || !stored.isEmpty())
            kept << QStringLiteral("- ainda não foi possível gravá-los: ") + e.message();
    }
    if (!notices)
        return;
    if (!stored.isEmpty())
        notices->notice(QStringLiteral("Resultados que a plataforma já tinha dado e que estavam "
                                       "guardados neste computador foram gravados agora (nada "
                                       "foi enviado de novo):\r") +
                        stored.join(QLatin1Char('\r')));
    if (reportKept && !kept.isEmpty())
        notices->notice(QStringLiteral("Resultados da plataforma continuam guardados neste "
                                       "computador, sem gravar (veja Sistema > Pendências da "
                                       "Plataforma):\r") +
                        kept.join(QLatin1Char('\r')));
}

void storeKeptResultsOnReconnection(Tdm& dm)
{
    QObject::connect(&dm, &Tdm::reconnected, &dm, [&dm] {
        QTimer::singleShot(0, &dm, [&dm] { storeKeptResults(dm, dm.notices()); });
    });
}
