// bench-operationlog: what the log of platform operations adds to one
// operation, on a log of N rows (--rows, default 1 000 000): the look for an
// open registration of the record, the row written before the request and
// completed after it. And the reads of the history windows: one record's
// operations, and the newest of the last 30 days.
//
//   bench-operationlog [--runs N] [--rows N] [--smoke]
#include "platform/operationlog.h"
#include "bench/barefetch.h"
#include "bench/support.h"
#include "data/untDM.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>
#include <stdexcept>

using namespace bench;

namespace {

// N rows over the last 90 days, five per record, most of them stored.
void fillLog(Connection& c, int rows)
{
    c.execute(
        QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                       "insert into BoletoOperacao (BOPCODIGO, BOPOPERACAO, BOPMETODO, BOPTABELA, "
                       "BOPCHAVE, BOPREGISTRO, BOPIDENTIDADE, BOPUSUARIO, BOPESTACAO, BOPENVIADO, "
                       "BOPREQUISICAO, BOPSITUACAO, BOPRESPONDIDO, BOPRESPOSTA, BOPIDPLATAFORMA, "
                       "BOPGRAVADO) values (:i + 1, 'Registrar Cedente', 'POST', 'BoletoCedente', "
                       "100000 + :i / 5, 'Cedente', 'BCECNPJ=' || (100000 + :i / 5), 'Ana', "
                       "'CAIXA-01 (ana)', current_timestamp - 90 + 90.0 * :i / %1, "
                       "'{\"razao_social\":\"Padaria\"}', 'Gravado', current_timestamp, "
                       "'{\"_status\":\"sucesso\"}', :i, current_timestamp); i = i + 1; end end")
            .arg(rows),
        {});
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options options = parseOptions(argc, argv, 25);
    // A million rows unless told otherwise.
    if (!std::any_of(argv, argv + argc,
                     [](const char* a) { return std::strcmp(a, "--rows") == 0; }))
        options.rows = 1000000;
    if (options.smoke)
        options.rows = 1000;
    header(QStringLiteral("The log of platform operations on %1 rows").arg(options.rows), options);
    if (!TestServer::available())
        return noServer();
    const TestServer server = TestServer::fromEnvironment();
    QString path;
    int rc = 0;
    try {
        RecordingNotices notices;
        Tdm module(&notices);
        path = server.createDatabase(module.BcoDados, QStringLiteral("bench-operationlog"));
        line("server: Firebird %s on %s", qPrintable(serverVersion(module.BcoDados)),
             qPrintable(serverLocation(server)));
        const double filled = timeMs([&] { fillLog(module.BcoDados, options.rows); });
        line("log filled in %.0f ms", filled);

        OperationLog log(module.BcoDados);
        Samples lookMs, beginMs, completeMs, addedMs, recordMs, recentMs;
        const int runs = options.runs + (options.smoke ? 0 : 2);
        for (int run = 0; run < runs; ++run) {
            const bool warmUp = !options.smoke && run < 2;
            const qint64 key = 50 + run; // a record with no operation yet
            LoggedOperation o;
            o.operation = QStringLiteral("Registrar Cedente");
            o.method = QStringLiteral("POST");
            o.table = QStringLiteral("BoletoCedente");
            o.key = key;
            o.record = QStringLiteral("Cedente %1").arg(key);
            o.identity = QStringLiteral("BCECNPJ=%1").arg(key);
            o.user = QStringLiteral("Ana");
            o.workstation = OperationLog::workstationName();
            o.request = QStringLiteral("{\"razao_social\":\"Padaria\"}");
            qint64 id = 0;
            const double look =
                timeMs([&] { (void)log.openRegistrations(o.table, o.key, o.identity); });
            const double begin = timeMs([&] { id = log.begin(o); });
            const double complete = timeMs([&] {
                log.complete(id, OperationState::stored(),
                             QStringLiteral("{\"_status\":\"sucesso\"}"), QStringLiteral("9"));
            });
            const double record = timeMs([&] { (void)log.rowsOf(o.table, 100000 + run); });
            const double recent = timeMs([&] {
                int n = 0;
                module.BcoDados.query(
                    QStringLiteral("select first 5000 BOPCODIGO, BOPSITUACAO from BoletoOperacao "
                                   "where BOPENVIADO >= current_timestamp - 30 order by "
                                   "BOPENVIADO desc"),
                    {}, {}, [&](const RowView&) { ++n; });
                if (n == 0)
                    throw std::runtime_error("no recent row");
            });
            if (warmUp)
                continue;
            lookMs.add(look);
            beginMs.add(begin);
            completeMs.add(complete);
            addedMs.add(look + begin + complete);
            recordMs.add(record);
            recentMs.add(recent);
        }
        const auto show = [](const char* what, const Samples& s) {
            line("%-46s median %6.2f ms, max %6.2f ms", what, s.median(), s.max());
        };
        show("look for an open registration of the record", lookMs);
        show("the row written before the request", beginMs);
        show("the row completed after the answer", completeMs);
        show("added to one operation", addedMs);
        show("history of one record", recordMs);
        show("history, newest 5 000 of the last 30 days", recentMs);
        line("target: added to one operation <= 5 ms (median): %.2f ms -> %s", addedMs.median(),
             options.smoke ? "not judged (smoke)" : verdict(addedMs.median() <= 5));
        module.BcoDados.Disconnect();
    } catch (const std::exception& e) {
        line("FAILED: %s", e.what());
        rc = 1;
    }
    return dropQuietly(server, {path}, rc);
}
