// One workstation of tst_workstations: includes and alters beneficiaries,
// accounts and agreements through the data module's record sets, as the
// windows do, retrying a save the database refused the way a user presses
// "Gravar" again.
//   workstation DATABASE-PATH NAME COUNT START-FILE
// Waits for START-FILE to exist, so that both workstations begin together;
// prints "retries N" at the end. Exit status 0 when every row was saved.
//   workstation DATABASE-PATH NAME --steps
// Works on the beneficiaries one step at a time, each read from a line of
// the standard input and answered with one line: "ok", "ok VALUE" or
// "refused MESSAGE". The steps: open (reads the list), edit CODE, set FIELD
// VALUE, post, cancel, delete CODE, get FIELD, state.
#include "data/errors.h"
#include "data/untDM.h"
#include "support/testserver.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <cstdio>
#include <functional>
#include <iostream>
#include <string>

using namespace Qt::StringLiterals;

namespace {
int retries = 0;

// Posts, again and again while the database refuses (a key taken by the
// other workstation meanwhile), as the data-entry window allows.
void postRetrying(RecordSet* set)
{
    for (int attempt = 0;; ++attempt) {
        try {
            set->Post();
            return;
        } catch (const DatabaseError&) {
            if (attempt == 50)
                throw;
            ++retries;
        }
    }
}

void includeAndAlter(RecordSet* set, const std::function<void()>& fill,
                     const std::function<void()>& alter)
{
    set->Append();
    fill();
    postRetrying(set);
    set->Edit();
    alter();
    postRetrying(set);
}

QString step(Tdm& dm, const QString& line)
{
    RecordSet* set = dm.qrBoletoCedente;
    const QString command = line.section(u' ', 0, 0);
    const QString argument = line.section(u' ', 1, 1);
    const auto locate = [&] {
        if (!set->Locate(u"BCECODIGO"_s, argument))
            throw Failure(u"no beneficiary "_s + argument);
    };
    if (command == u"open"_s) {
        set->Close();
        set->Open();
    } else if (command == u"edit"_s) {
        locate();
        set->Edit();
    } else if (command == u"set"_s) {
        set->FieldByName(argument).SetAsString(line.section(u' ', 2));
    } else if (command == u"post"_s) {
        set->Post();
    } else if (command == u"cancel"_s) {
        set->Cancel();
    } else if (command == u"delete"_s) {
        locate();
        set->Delete();
    } else if (command == u"get"_s) {
        return u"ok "_s + set->FieldByName(argument).AsString();
    } else if (command == u"state"_s) {
        const char* names[] = {"inactive", "browse", "edit", "insert"};
        return u"ok "_s + QLatin1String(names[set->State()]);
    } else {
        throw Failure(u"unknown step "_s + line);
    }
    return u"ok"_s;
}

int runSteps(Tdm& dm)
{
    std::string line;
    while (std::getline(std::cin, line)) {
        QString answer;
        try {
            answer = step(dm, QString::fromUtf8(line.data(), qsizetype(line.size())));
        } catch (const Failure& e) {
            answer = u"refused "_s + e.message();
            answer.replace(u'\r', u' ').replace(u'\n', u' ');
        }
        std::fputs(answer.toUtf8().append('\n').constData(), stdout);
        std::fflush(stdout);
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[3] == u"--steps"_s) {
        RecordingNotices notices;
        Tdm dm(&notices);
        TestServer::fromEnvironment().useDatabase(dm, args[1]);
        return runSteps(dm);
    }
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: workstation DATABASE-PATH NAME COUNT START-FILE\n"
                             "       workstation DATABASE-PATH NAME --steps\n");
        return 2;
    }
    const QString path = args[1], name = args[2];
    const int count = args[3].toInt();
    while (!QFile::exists(args[4]))
        QThread::msleep(5);

    RecordingNotices notices;
    Tdm dm(&notices);
    const TestServer server = TestServer::fromEnvironment();
    server.useDatabase(dm, path);
    try {
        dm.qrBoletoCedente->Open();
        dm.qrBoletoConta->Open();
        dm.qrBoletoConvenio->ParamByName(u"xContaID"_s).SetAsString(name);
        dm.qrBoletoConvenio->Open();
        for (int i = 0; i < count; ++i) {
            const QString mark = u"%1-%2"_s.arg(name).arg(i);
            includeAndAlter(
                dm.qrBoletoCedente, [&] { dm.qrBoletoCedenteBCERAZAO->SetAsString(mark); },
                [&] { dm.qrBoletoCedenteBCEFANTASIA->SetAsString(u"alterado "_s + mark); });
            includeAndAlter(
                dm.qrBoletoConta, [&] { dm.qrBoletoContaBCOCONTANUMERO->SetAsString(mark); },
                [&] { dm.qrBoletoContaBCOSTATUS->SetAsString(u"alterado"_s); });
            includeAndAlter(
                dm.qrBoletoConvenio,
                [&] {
                    dm.qrBoletoConvenioBCOCONTAID->SetAsString(name);
                    dm.qrBoletoConvenioBCVCONVENIODESCRICAO->SetAsString(mark);
                },
                [&] { dm.qrBoletoConvenioBCVCONVENIOESTACAO->SetAsString(u"alterado"_s); });
        }
    } catch (const Failure& e) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(e.message()));
        return 1;
    }
    std::printf("retries %d\n", retries);
    return 0;
}
