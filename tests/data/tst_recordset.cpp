// The record sets of the data module against a real database: states,
// statements, key allocation, value handling and a second workstation.
#include "data/codepage.h"
#include "data/errors.h"
#include "data/untDM.h"
#include "support/testserver.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class TestRecordSet : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void schemaMatchesTheFields_data();
    void schemaMatchesTheFields();
    void statesAndTransitions();
    void fieldWritesNeedEditOrInsert();
    void firstKeyIsOneThenOneMoreThanTheLargest();
    void editedRowKeepsItsKeyAndIsFoundByTheKeyAsRead();
    void editOnAnEmptySetStartsANewRow();
    void appendThenCancelLeavesNoTrace();
    void failedPostKeepsStateAndValuesAndRetriesWithAFreshKey();
    void requiredColumnWithoutValueIsRefused();
    void deleteMovesToTheFollowingRow();
    void longTextsAreCutToTheColumnSize();
    void emptyTextIsStoredAsEmptyNotNull();
    void unicodeAndQuotesRoundTrip();
    void agreementDatesAreStored();
    void parametersSelectRows();
    void editWritesOnlyWhatChangedUnlessChangedElsewhere_data();
    void editWritesOnlyWhatChangedUnlessChangedElsewhere();
    void editOfATextReadThroughTheCodePage_data();
    void editOfATextReadThroughTheCodePage();
    void updateOfARowDeletedElsewhereFails_data();
    void updateOfARowDeletedElsewhereFails();
    void secondWorkstationPostingTheSameKeyIsRefused();
    void rowWhoseKeyWasGivenToANewOneElsewhere_data();
    void rowWhoseKeyWasGivenToANewOneElsewhere();
    void noTransactionStaysOpenAfterARead();
    void companyDeleteMatchesRowsWithoutCode();

private:
    std::unique_ptr<Tdm> newModule();
    void sql(const QString& statement);
    int count(const QString& select);
    void appendCedente(const QString& razao);
    QStringList storedCedente(int codigo);

    TestServer m_server;
    QString m_path;
    Connection m_admin; // a second workstation, and the test's own hands
    RecordingNotices m_notices;
    std::unique_ptr<Tdm> m_dm;
};

std::unique_ptr<Tdm> TestRecordSet::newModule()
{
    auto module = std::make_unique<Tdm>(&m_notices);
    m_server.useDatabase(*module, m_path);
    module->BcoDados.setLockTimeout(2);
    module->BcoDados.Connect();
    return module;
}

void TestRecordSet::sql(const QString& statement)
{
    m_admin.execute(statement, {});
}

int TestRecordSet::count(const QString& select)
{
    return queryNumber(m_admin, select);
}

void TestRecordSet::appendCedente(const QString& razao)
{
    m_dm->qrBoletoCedente->Append();
    m_dm->qrBoletoCedenteBCERAZAO->SetAsString(razao);
    m_dm->qrBoletoCedente->Post();
}

// Every column of a beneficiary as the database holds it, "<null>" for null.
QStringList TestRecordSet::storedCedente(int codigo)
{
    QStringList names, row;
    for (int i = 0; i < m_dm->qrBoletoCedente->FieldCount(); ++i)
        names << m_dm->qrBoletoCedente->Fields(i).FieldName();
    m_admin.query(u"select "_s + names.join(u", "_s) + u" from BoletoCedente where BCECODIGO = ?"_s,
                  {SqlValue::fromInteger(codigo)}, {}, [&](const RowView& view) {
                      for (int i = 0; i < names.size(); ++i) {
                          const std::string_view t = view.isNull(i) ? "<null>" : view.utf8(i);
                          row << (i == 0 && !view.isNull(i)
                                      ? QString::number(view.integer(i))
                                      : QString::fromUtf8(t.data(), qsizetype(t.size())));
                      }
                  });
    return row;
}

namespace {
// The current row of a record set, as storedCedente gives it.
QStringList currentRow(const RecordSet* set)
{
    QStringList row;
    for (int i = 0; i < set->FieldCount(); ++i)
        row << (set->Fields(i).IsNull() ? u"<null>"_s : set->Fields(i).AsString());
    return row;
}
} // namespace

void TestRecordSet::initTestCase()
{
    if (!TestServer::available())
        return;
    m_server = TestServer::fromEnvironment();
    m_path = m_server.createDatabase(m_admin, u"recordset"_s);
}

void TestRecordSet::init()
{
    REQUIRE_TEST_SERVER();
    for (const char* table : {"BoletoCedente", "BoletoConta", "BoletoConvenio", "Empresa"})
        sql(u"delete from "_s + QLatin1String(table));
    m_notices.texts.clear();
    m_dm = newModule();
}

void TestRecordSet::cleanup()
{
    m_dm.reset();
    QCOMPARE(m_notices.texts, QStringList());
}

void TestRecordSet::schemaMatchesTheFields_data()
{
    QTest::addColumn<QString>("recordSet");
    QTest::addColumn<QString>("table");
    QTest::newRow("usuarios") << "qrUsuario"
                              << "usuarios";
    QTest::newRow("Empresa") << "qrEmpresa"
                             << "Empresa";
    QTest::newRow("BoletoCedente") << "qrBoletoCedente"
                                   << "BoletoCedente";
    QTest::newRow("BoletoConta") << "qrBoletoConta"
                                 << "BoletoConta";
    QTest::newRow("BoletoConvenio") << "qrBoletoConvenio"
                                    << "BoletoConvenio";
}

void TestRecordSet::schemaMatchesTheFields()
{
    QFETCH(QString, recordSet);
    QFETCH(QString, table);
    const RecordSet* set = m_dm->findChild<RecordSet*>(recordSet);
    QVERIFY(set);
    m_dm->qrAux->Close();
    m_dm->qrAux->SetSQL(u"select * from "_s + table);
    m_dm->qrAux->Open();
    QCOMPARE(m_dm->qrAux->FieldCount(), set->FieldCount());
    for (int i = 0; i < set->FieldCount(); ++i) {
        const Field& ours = set->Fields(i);
        const Field& theirs = m_dm->qrAux->Fields(i);
        QCOMPARE(theirs.FieldName(), ours.FieldName());
        QCOMPARE(int(theirs.DataType()), int(ours.DataType()));
        if (ours.DataType() == ColumnKind::Text)
            QCOMPARE(theirs.Size(), ours.Size());
    }
}

void TestRecordSet::statesAndTransitions()
{
    RecordSet* set = m_dm->qrBoletoCedente;
    QSignalSpy states(set, &RecordSet::stateChanged);
    QSignalSpy inserted(set, &RecordSet::rowInserted);
    QSignalSpy removed(set, &RecordSet::rowRemoved);
    QCOMPARE(set->State(), dsInactive);

    set->Open();
    QCOMPARE(set->State(), dsBrowse);
    QCOMPARE(set->RecordCount(), 0);
    QCOMPARE(set->RecNo(), -1);
    QVERIFY(set->Eof());

    set->Append();
    QCOMPARE(set->State(), dsInsert);
    QCOMPARE(inserted.size(), 1);
    set->Edit(); // in dsInsert: nothing
    QCOMPARE(set->State(), dsInsert);
    m_dm->qrBoletoCedenteBCERAZAO->SetAsString(u"Primeiro"_s);
    set->Post();
    QCOMPARE(set->State(), dsBrowse);
    QCOMPARE(set->RecordCount(), 1);

    set->Edit();
    QCOMPARE(set->State(), dsEdit);
    m_dm->qrBoletoCedenteBCERAZAO->SetAsString(u"Alterado"_s);
    set->Edit(); // in dsEdit: nothing, the change stays
    QCOMPARE(m_dm->qrBoletoCedenteBCERAZAO->AsString(), u"Alterado"_s);
    set->Cancel();
    QCOMPARE(set->State(), dsBrowse);
    QCOMPARE(m_dm->qrBoletoCedenteBCERAZAO->AsString(), u"Primeiro"_s);

    set->Post(); // in dsBrowse: nothing
    set->Cancel();
    QCOMPARE(set->State(), dsBrowse);

    set->Edit();
    m_dm->qrBoletoCedenteBCERAZAO->SetAsString(u"Pendente"_s);
    set->Close(); // drops the pending change
    QCOMPARE(set->State(), dsInactive);
    QCOMPARE(count(u"select count(*) from BoletoCedente where BCERAZAO = 'Pendente'"_s), 0);

    set->Open();
    QCOMPARE(set->RecordCount(), 1);
    set->Delete();
    QCOMPARE(set->State(), dsBrowse);
    QCOMPARE(set->RecordCount(), 0);
    QCOMPARE(removed.size(), 1);
    set->Delete(); // no row: nothing
    QCOMPARE(count(u"select count(*) from BoletoCedente"_s), 0);
    QVERIFY(states.size() >= 8);
}

void TestRecordSet::fieldWritesNeedEditOrInsert()
{
    RecordSet* set = m_dm->qrBoletoCedente;
    QVERIFY_THROWS_EXCEPTION(Failure, m_dm->qrBoletoCedenteBCERAZAO->SetAsString(u"x"_s));
    set->Open();
    appendCedente(u"A"_s);
    QCOMPARE(set->State(), dsBrowse);
    QVERIFY_THROWS_EXCEPTION(Failure, m_dm->qrBoletoCedenteBCERAZAO->SetAsString(u"x"_s));
    QVERIFY_THROWS_EXCEPTION(Failure, m_dm->qrBoletoCedenteBCECODIGO->SetAsInteger(7));
    QCOMPARE(m_dm->qrBoletoCedenteBCERAZAO->AsString(), u"A"_s);
}

void TestRecordSet::firstKeyIsOneThenOneMoreThanTheLargest()
{
    RecordSet* set = m_dm->qrBoletoCedente;
    set->Open();
    set->Append();
    QCOMPARE(m_dm->qrBoletoCedenteBCECODIGO->AsString(), QString()); // no code before saving
    m_dm->qrBoletoCedenteBCERAZAO->SetAsString(u"um"_s);
    set->Post();
    QCOMPARE(m_dm->qrBoletoCedenteBCECODIGO->AsInteger(), 1);
    appendCedente(u"dois"_s);
    QCOMPARE(m_dm->qrBoletoCedenteBCECODIGO->AsInteger(), 2);

    // A gap below the largest key is not filled ...
    sql(u"insert into BoletoCedente (BCECODIGO, BCERAZAO) values (10, 'dez')"_s);
    sql(u"delete from BoletoCedente where BCECODIGO = 2"_s);
    appendCedente(u"onze"_s);
    QCOMPARE(m_dm->qrBoletoCedenteBCECODIGO->AsInteger(), 11);
    // ... while the key of a removed last row is given again.
    sql(u"delete from BoletoCedente where BCECODIGO = 11"_s);
    appendCedente(u"onze de novo"_s);
    QCOMPARE(m_dm->qrBoletoCedenteBCECODIGO->AsInteger(), 11);

    // The agreements' keys count over every account, not only the one listed.
    sql(u"insert into BoletoConvenio (BCVCODIGO, BCOCONTAID) values (40, 'outra')"_s);
    m_dm->qrBoletoConvenio->ParamByName(u"xContaID"_s).SetAsString(u"esta"_s);
    m_dm->qrBoletoConvenio->Open();
    QCOMPARE(m_dm->qrBoletoConvenio->RecordCount(), 0);
    m_dm->qrBoletoConvenio->Append();
    m_dm->qrBoletoConvenioBCOCONTAID->SetAsString(u"esta"_s);
    m_dm->qrBoletoConvenio->Post();
    QCOMPARE(m_dm->qrBoletoConvenioBCVCODIGO->AsInteger(), 41);

    m_dm->qrBoletoConta->Open();
    m_dm->qrBoletoConta->Append();
    m_dm->qrBoletoConta->Post();
    QCOMPARE(m_dm->qrBoletoContaBCOCODIGO->AsInteger(), 1);
}

void TestRecordSet::editedRowKeepsItsKeyAndIsFoundByTheKeyAsRead()
{
    sql(u"insert into BoletoCedente (BCECODIGO, BCERAZAO) values (3, 'três')"_s);
    sql(u"insert into BoletoCedente (BCECODIGO, BCERAZAO) values (8, 'oito')"_s);
    RecordSet* set = m_dm->qrBoletoCedente;
    set->Open();
    set->First();
    set->Edit();
    m_dm->qrBoletoCedenteBCERAZAO->SetAsString(u"três alterado"_s);
    set->Post();
    QCOMPARE(m_dm->qrBoletoCedenteBCECODIGO->AsInteger(), 3); // not reallocated
    QCOMPARE(
        count(
            u"select count(*) from BoletoCedente where BCECODIGO = 3 and BCERAZAO = 'três alterado'"_s),
        1);
    QCOMPARE(count(u"select count(*) from BoletoCedente"_s), 2);

    // The update finds its row by the key as it was read.
    set->Edit();
    m_dm->qrBoletoCedenteBCECODIGO->SetAsInteger(5);
    set->Post();
    QCOMPARE(count(u"select count(*) from BoletoCedente where BCECODIGO = 3"_s), 0);
    QCOMPARE(count(u"select count(*) from BoletoCedente where BCECODIGO = 5"_s), 1);
    set->Edit();
    m_dm->qrBoletoCedenteBCERAZAO->SetAsString(u"cinco"_s);
    set->Post();
    QCOMPARE(
        count(u"select count(*) from BoletoCedente where BCECODIGO = 5 and BCERAZAO = 'cinco'"_s),
        1);
}

void TestRecordSet::editOnAnEmptySetStartsANewRow()
{
    RecordSet* set = m_dm->qrBoletoCedente;
    set->Open();
    set->Edit();
    QCOMPARE(set->State(), dsInsert);
    m_dm->qrBoletoCedenteBCERAZAO->SetAsString(u"novo"_s);
    set->Post();
    QCOMPARE(m_dm->qrBoletoCedenteBCECODIGO->AsInteger(), 1);
    QCOMPARE(count(u"select count(*) from BoletoCedente"_s), 1);
}

void TestRecordSet::appendThenCancelLeavesNoTrace()
{
    sql(u"insert into BoletoCedente (BCECODIGO, BCERAZAO) values (1, 'um')"_s);
    RecordSet* set = m_dm->qrBoletoCedente;
    set->Open();
    set->Append();
    QCOMPARE(set->RecordCount(), 2);
    m_dm->qrBoletoCedenteBCERAZAO->SetAsString(u"descartado"_s);
    set->Cancel();
    QCOMPARE(set->State(), dsBrowse);
    QCOMPARE(set->RecordCount(), 1);
    QCOMPARE(set->RecNo(), 0);
    QCOMPARE(m_dm->qrBoletoCedenteBCERAZAO->AsString(), u"um"_s);
    QCOMPARE(count(u"select count(*) from BoletoCedente"_s), 1);
    set->Close();
    set->Open();
    QCOMPARE(set->RecordCount(), 1);
}

void TestRecordSet::failedPostKeepsStateAndValuesAndRetriesWithAFreshKey()
{
    sql(u"alter table BoletoCedente add constraint CK_TESTE check (BCERAZAO <> 'recusado')"_s);
    RecordSet* set = m_dm->qrBoletoCedente;
    set->Open();
    set->Append();
    m_dm->qrBoletoCedenteBCERAZAO->SetAsString(u"recusado"_s);
    m_dm->qrBoletoCedenteBCECNPJ->SetAsString(u"12345678000195"_s);
    try {
        set->Post();
        QFAIL("the post was accepted");
    } catch (const DatabaseError& e) {
        QVERIFY2(e.message().contains(u"CK_TESTE"_s), qPrintable(e.message()));
    }
    QCOMPARE(set->State(), dsInsert);
    QCOMPARE(m_dm->qrBoletoCedenteBCERAZAO->AsString(), u"recusado"_s);
    QCOMPARE(m_dm->qrBoletoCedenteBCECNPJ->AsString(), u"12345678000195"_s);
    QCOMPARE(m_dm->qrBoletoCedenteBCECODIGO->AsInteger(), 1); // allocated, kept

    // Meanwhile another workstation takes key 1.
    sql(u"insert into BoletoCedente (BCECODIGO, BCERAZAO) values (1, 'outra estação')"_s);
    m_dm->qrBoletoCedenteBCERAZAO->SetAsString(u"aceito"_s);
    set->Post();
    QCOMPARE(set->State(), dsBrowse);
    QCOMPARE(m_dm->qrBoletoCedenteBCECODIGO->AsInteger(), 2);
    QCOMPARE(
        count(
            u"select count(*) from BoletoCedente where BCECODIGO = 2 and BCECNPJ = '12345678000195'"_s),
        1);

    // A failed update keeps the edit too.
    set->Edit();
    m_dm->qrBoletoCedenteBCERAZAO->SetAsString(u"recusado"_s);
    QVERIFY_THROWS_EXCEPTION(DatabaseError, set->Post());
    QCOMPARE(set->State(), dsEdit);
    QCOMPARE(m_dm->qrBoletoCedenteBCERAZAO->AsString(), u"recusado"_s);
    set->Cancel();
    sql(u"alter table BoletoCedente drop constraint CK_TESTE"_s);
}

void TestRecordSet::requiredColumnWithoutValueIsRefused()
{
    RecordSet* set = m_dm->qrBoletoCedente;
    set->BeforePost = nullptr; // no key allocation
    set->Open();
    set->Append();
    m_dm->qrBoletoCedenteBCERAZAO->SetAsString(u"sem código"_s);
    try {
        set->Post();
        QFAIL("the post was accepted");
    } catch (const Failure& e) {
        QVERIFY2(e.message().contains(u"BCECODIGO"_s), qPrintable(e.message()));
    }
    QCOMPARE(set->State(), dsInsert);
    QCOMPARE(count(u"select count(*) from BoletoCedente"_s), 0);
}

void TestRecordSet::deleteMovesToTheFollowingRow()
{
    for (int i = 1; i <= 3; ++i)
        sql(QStringLiteral("insert into BoletoConta (BCOCODIGO, BCOCONTANUMERO) values (%1, 'c%1')")
                .arg(i));
    RecordSet* set = m_dm->qrBoletoConta;
    set->Open();
    set->SetRecNo(1);
    set->Delete();
    QCOMPARE(set->RecordCount(), 2);
    QCOMPARE(m_dm->qrBoletoContaBCOCODIGO->AsInteger(), 3); // the following row
    set->Delete();
    QCOMPARE(m_dm->qrBoletoContaBCOCODIGO->AsInteger(), 1); // the last went: the preceding
    QCOMPARE(count(u"select count(*) from BoletoConta"_s), 1);
    QCOMPARE(count(u"select max(BCOCODIGO) from BoletoConta"_s), 1);
}

void TestRecordSet::longTextsAreCutToTheColumnSize()
{
    RecordSet* set = m_dm->qrBoletoCedente;
    set->Open();
    set->Append();
    m_dm->qrBoletoCedenteBCETELEFONE->SetAsString(u"(11) 3456-7890 r.22"_s);
    m_dm->qrBoletoCedenteBCECNPJ->SetAsString(u"12.345.678/0001-95"_s);
    m_dm->qrBoletoCedenteBCECEP->SetAsString(u"01010-000"_s);
    // Characters count as the database counts them: an emoji is one.
    m_dm->qrBoletoCedenteBCENUMERO->SetAsString(u"ç😀3456789😀XYZ"_s);
    m_dm->qrBoletoCedenteBCEDATACRIADO->SetAsString(u"2026-12-11T13:14:15.123456-03:00"_s);
    QCOMPARE(m_dm->qrBoletoCedenteBCETELEFONE->AsString(), u"(11) 3456-7"_s);
    set->Post();
    set->Close();
    set->Open();
    QCOMPARE(m_dm->qrBoletoCedenteBCETELEFONE->AsString(), u"(11) 3456-7"_s);
    QCOMPARE(m_dm->qrBoletoCedenteBCECNPJ->AsString(), u"12.345.678/000"_s);
    QCOMPARE(m_dm->qrBoletoCedenteBCECEP->AsString(), u"01010-00"_s);
    QCOMPARE(m_dm->qrBoletoCedenteBCENUMERO->AsString(), u"ç😀3456789😀"_s);
    QCOMPARE(m_dm->qrBoletoCedenteBCEDATACRIADO->AsString(), u"2026-12-11T13:14:15."_s);
}

void TestRecordSet::emptyTextIsStoredAsEmptyNotNull()
{
    RecordSet* set = m_dm->qrBoletoCedente;
    set->Open();
    set->Append();
    m_dm->qrBoletoCedenteBCEFANTASIA->SetAsString(QString());
    set->Post();
    QCOMPARE(count(u"select count(*) from BoletoCedente where BCEFANTASIA = ''"_s), 1);
    QCOMPARE(count(u"select count(*) from BoletoCedente where BCERAZAO is null"_s), 1);
    set->Close();
    set->Open();
    QVERIFY(!m_dm->qrBoletoCedenteBCEFANTASIA->IsNull());
    QVERIFY(m_dm->qrBoletoCedenteBCERAZAO->IsNull());
    QCOMPARE(m_dm->qrBoletoCedenteBCERAZAO->AsString(), QString());
    QCOMPARE(m_dm->qrBoletoCedenteBCERAZAO->AsInteger(), 0);
}

void TestRecordSet::unicodeAndQuotesRoundTrip()
{
    const QString samples[] = {
        u"Açúcar & Cia. — São João"_s,
        u"D'Ávila'; DROP TABLE BoletoCedente; --"_s,
        u"\"aspas\" \\barra\\ :param ?"_s,
        u"linha\r\nnova\ttab"_s,
        u"😀 emoji ☃ 中文"_s,
    };
    RecordSet* set = m_dm->qrBoletoCedente;
    set->Open();
    for (const QString& sample : samples) {
        set->Append();
        for (int i = 1; i < set->FieldCount(); ++i)
            set->Fields(i).SetAsString(sample);
        set->Post();
    }
    set->Close();
    set->Open();
    QCOMPARE(set->RecordCount(), int(std::size(samples)));
    for (const QString& sample : samples) {
        for (int i = 1; i < set->FieldCount(); ++i) {
            const Field& f = set->Fields(i);
            QString expected = sample;
            // Cut at the size in characters (code points), like the field does.
            const auto points = sample.toUcs4();
            if (points.size() > f.Size())
                expected = QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()),
                                             f.Size());
            QCOMPARE(f.AsString(), expected);
        }
        set->Next();
    }
    QCOMPARE(
        count(u"select count(*) from rdb$relations where rdb$relation_name = 'BOLETOCEDENTE'"_s),
        1);
}

void TestRecordSet::agreementDatesAreStored()
{
    RecordSet* set = m_dm->qrBoletoConvenio;
    set->ParamByName(u"xContaID"_s).SetAsString(u"CONTA-1"_s);
    set->Open();
    set->Append();
    m_dm->qrBoletoConvenioBCOCONTAID->SetAsString(u"CONTA-1"_s);
    m_dm->qrBoletoConvenioBCVCONVENIONUMERO->SetAsString(u"123456"_s);
    set->Post();
    QCOMPARE(m_dm->qrBoletoConvenioBCVCONVENIODATACRIADO->AsString(), QString());
    set->Edit();
    m_dm->qrBoletoConvenioBCVCONVENIODATACRIADO->SetAsString(u"2026-12-11 10:00:00"_s);
    m_dm->qrBoletoConvenioBCVCONVENIODATAATUALIZADO->SetAsString(u"2026-12-11 10:05:00"_s);
    set->Post();
    set->Close();
    set->Open();
    QCOMPARE(set->RecordCount(), 1);
    QCOMPARE(m_dm->qrBoletoConvenioBCVCONVENIODATACRIADO->AsString(), u"2026-12-11 10:00:00"_s);
    QCOMPARE(m_dm->qrBoletoConvenioBCVCONVENIODATAATUALIZADO->AsString(), u"2026-12-11 10:05:00"_s);
}

void TestRecordSet::parametersSelectRows()
{
    sql(u"insert into usuarios (CODIGO, NOME, SENHA) values ('1', 'Ana', 'a''b')"_s);
    sql(u"insert into usuarios (CODIGO, NOME, SENHA) values ('2', 'Bia', '')"_s);
    sql(u"insert into usuarios (CODIGO, NOME, SENHA) values ('3', 'Caio', 'dup')"_s);
    sql(u"insert into usuarios (CODIGO, NOME, SENHA) values ('4', 'Davi', 'dup')"_s);
    struct Case
    {
        QString password;
        int rows;
    } cases[] = {{u"a'b"_s, 1}, {u""_s, 1}, {u"dup"_s, 2}, {u"' or 1"_s, 0}, {u"A'B"_s, 0}};
    for (const Case& c : cases) {
        m_dm->qrUsuario->Close();
        m_dm->qrUsuario->ParamByName(u"xSenha"_s).SetAsString(c.password);
        m_dm->qrUsuario->Open();
        QCOMPARE(m_dm->qrUsuario->RecordCount(), c.rows);
    }
    // A text longer than the column it is compared with is refused by the
    // server itself; the set stays closed.
    m_dm->qrUsuario->Close();
    m_dm->qrUsuario->ParamByName(u"xSenha"_s).SetAsString(u"longer than six"_s);
    try {
        m_dm->qrUsuario->Open();
        QFAIL("the long text was accepted");
    } catch (const DatabaseError& e) {
        QVERIFY2(e.message().contains(u"truncation"_s), qPrintable(e.message()));
    }
    QCOMPARE(m_dm->qrUsuario->State(), dsInactive);

    m_dm->qrUsuario->ParamByName(u"xSenha"_s).SetAsString(QString());
    m_dm->qrUsuario->Open();
    QCOMPARE(m_dm->qrUsuarioNOME->AsString(), u"Bia"_s);
    sql(u"delete from usuarios"_s);
}

void TestRecordSet::editWritesOnlyWhatChangedUnlessChangedElsewhere_data()
{
    // What another workstation sets after this one read the row, what this
    // one then types ("FIELD=value"), and the labels of the fields its post
    // is refused for (none: it is saved).
    QTest::addColumn<QString>("elsewhere");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QStringList>("refusedFor");

    const QString registered =
        u"BCEIDCEDENTE = '77', BCETOKEN = 'token-a', BCESITUACAO = 'ATIVO'"_s;
    QTest::newRow("registered elsewhere, telephone typed here")
        << registered << QStringList{u"BCETELEFONE=11999998888"_s} << QStringList();
    QTest::newRow("telephone changed elsewhere, platform reply stored here")
        << u"BCETELEFONE = '1133334444'"_s
        << QStringList{u"BCEIDCEDENTE=78"_s, u"BCETOKEN=token-b"_s, u"BCESITUACAO=ATIVO"_s}
        << QStringList();
    QTest::newRow("nothing typed here") << registered << QStringList() << QStringList();
    QTest::newRow("telephone changed on both")
        << u"BCETELEFONE = '1133334444'"_s << QStringList{u"BCETELEFONE=11999998888"_s}
        << QStringList{u"Telefone"_s};
    QTest::newRow("telephone changed to the same number on both")
        << u"BCETELEFONE = '11999998888'"_s
        << QStringList{u"BCETELEFONE=11999998888"_s, u"BCEEMAIL=c@um.example"_s} << QStringList();
    QTest::newRow("registered on both")
        << registered << QStringList{u"BCEIDCEDENTE=78"_s, u"BCETOKEN=token-b"_s}
        << QStringList{u"ID Cedente"_s, u"TOKEN"_s};
    QTest::newRow("null made empty elsewhere")
        << u"BCECOMPLEMENTO = ''"_s << QStringList{u"BCECOMPLEMENTO=sala 2"_s}
        << QStringList{u"Complemento"_s};
    QTest::newRow("empty made null elsewhere")
        << u"BCEBAIRRO = null"_s << QStringList{u"BCEBAIRRO=Centro"_s} << QStringList{u"Bairro"_s};
    QTest::newRow("one of three typed changed elsewhere")
        << u"BCEEMAIL = 'b@um.example', BCEFANTASIA = 'Um'"_s
        << QStringList{u"BCETELEFONE=11999998888"_s, u"BCEEMAIL=c@um.example"_s,
                       u"BCERAZAO=um alterado"_s}
        << QStringList{u"e-mail"_s};
}

void TestRecordSet::editWritesOnlyWhatChangedUnlessChangedElsewhere()
{
    QFETCH(QString, elsewhere);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, refusedFor);
    sql(u"insert into BoletoCedente (BCECODIGO, BCERAZAO, BCETELEFONE, BCEEMAIL, BCEBAIRRO) "
        u"values (1, 'um', '1100000000', 'a@um.example', '')"_s);
    sql(u"insert into BoletoCedente (BCECODIGO, BCERAZAO) values (2, 'dois')"_s);
    RecordSet* set = m_dm->qrBoletoCedente;
    set->Open();
    sql(u"update BoletoCedente set "_s + elsewhere + u" where BCECODIGO = 1"_s);
    const QStringList before = storedCedente(1);
    QStringList expected = before;
    set->Edit();
    for (const QString& t : typed) {
        Field& f = set->FieldByName(t.section(u'=', 0, 0));
        f.SetAsString(t.section(u'=', 1));
        expected[f.Index()] = t.section(u'=', 1);
    }

    if (refusedFor.isEmpty()) {
        set->Post();
        QCOMPARE(set->State(), dsBrowse);
        QCOMPARE(storedCedente(1), expected);
        // Read again: what the other workstation stored shows here too.
        QCOMPARE(currentRow(set), expected);
        QCOMPARE(storedCedente(2).value(1), u"dois"_s);
        return;
    }
    try {
        set->Post();
        QFAIL("the post was accepted");
    } catch (const Failure& e) {
        for (const QString& label : refusedFor)
            QVERIFY2(e.message().contains(u'"' + label + u'"'), qPrintable(e.message()));
        QCOMPARE(e.message().count(u'"'), 2 * refusedFor.size()); // no other field named
        QVERIFY2(e.message().contains(u"Nada foi gravado"_s), qPrintable(e.message()));
    }
    QCOMPARE(storedCedente(1), before);
    // Still in edit with what was typed; the rest as the database has it now.
    QCOMPARE(set->State(), dsEdit);
    QCOMPARE(currentRow(set), expected);

    // Posted again, what was typed goes over the other workstation's values,
    // and only that.
    set->Post();
    QCOMPARE(set->State(), dsBrowse);
    QCOMPARE(storedCedente(1), expected);
    QCOMPARE(currentRow(set), expected);
}

void TestRecordSet::editOfATextReadThroughTheCodePage_data()
{
    // A database whose texts have no character set holds the bytes of
    // whichever workstation wrote them: the code page of the one that wrote
    // the name, of the one that edits it, and the name as written.
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("name");
    QTest::newRow("both WIN1252") << u"WIN1252"_s << u"WIN1252"_s << u"JOSÉ"_s;
    QTest::newRow("written in WIN1252, edited in UTF8") << u"WIN1252"_s << u"UTF8"_s << u"JOSÉ"_s;
    QTest::newRow("written in UTF8, edited in WIN1252") << u"UTF8"_s << u"WIN1252"_s << u"ÁGUA"_s;
}

void TestRecordSet::editOfATextReadThroughTheCodePage()
{
    QFETCH(QString, writer);
    QFETCH(QString, editor);
    QFETCH(QString, name);
    Connection other;
    const QString path = m_server.createDatabase(other, u"nonetext"_s, false);
    static const QRegularExpression text(u"VARCHAR\\((\\d+)\\)(?! CHARACTER SET)"_s);
    other.executeScript(readTextFile(sourcePath(u"data/schema.sql"_s))
                            .replace(text, u"VARCHAR(\\1) CHARACTER SET NONE"_s));
    other.setCodePage(*CodePage::byName(writer));
    other.execute(u"insert into BoletoCedente (BCECODIGO, BCERAZAO, BCETELEFONE) "
                  u"values (1, ?, '1100000000')"_s,
                  {SqlValue::fromText(name)});

    auto module = std::make_unique<Tdm>(&m_notices);
    m_server.useDatabase(*module, path);
    module->BcoDados.setCodePage(*CodePage::byName(editor));
    module->BcoDados.Connect();
    RecordSet* set = module->qrBoletoCedente;
    set->Open();
    const QString read = module->qrBoletoCedenteBCERAZAO->AsString();
    // Nobody else touches the row: the name typed over it is saved at once.
    set->Edit();
    module->qrBoletoCedenteBCERAZAO->SetAsString(u"JOÃO DA SILVA"_s);
    try {
        set->Post();
    } catch (const Failure& e) {
        QFAIL(qPrintable(u"read as \"%1\", refused: %2"_s.arg(read, e.message())));
    }
    QCOMPARE(set->State(), dsBrowse);
    QCOMPARE(module->qrBoletoCedenteBCERAZAO->AsString(), u"JOÃO DA SILVA"_s);
}

void TestRecordSet::updateOfARowDeletedElsewhereFails_data()
{
    QTest::addColumn<QString>("razao");
    QTest::newRow("changed") << u"alterado"_s;
    QTest::newRow("nothing changed") << u"um"_s;
}

void TestRecordSet::updateOfARowDeletedElsewhereFails()
{
    QFETCH(QString, razao);
    sql(u"insert into BoletoCedente (BCECODIGO, BCERAZAO) values (1, 'um')"_s);
    RecordSet* set = m_dm->qrBoletoCedente;
    set->Open();
    sql(u"delete from BoletoCedente"_s);
    set->Edit();
    m_dm->qrBoletoCedenteBCERAZAO->SetAsString(razao);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            set->Post();
            QFAIL("the post was accepted");
        } catch (const Failure& e) {
            QVERIFY2(e.message().contains(u"excluído em outra estação"_s), qPrintable(e.message()));
        }
        QCOMPARE(set->State(), dsEdit);
        QCOMPARE(m_dm->qrBoletoCedenteBCERAZAO->AsString(), razao);
    }
    QCOMPARE(count(u"select count(*) from BoletoCedente"_s), 0);
    set->Cancel();
    QCOMPARE(m_dm->qrBoletoCedenteBCERAZAO->AsString(), u"um"_s);
}

void TestRecordSet::secondWorkstationPostingTheSameKeyIsRefused()
{
    auto other = newModule();
    m_dm->qrBoletoCedente->Open();
    other->qrBoletoCedente->Open();
    other->qrBoletoCedente->Append();
    other->qrBoletoCedenteBCERAZAO->SetAsString(u"da outra estação"_s);

    // Both read the same largest key: the other workstation posts between
    // this one's key allocation and its insert.
    RecordSet* set = m_dm->qrBoletoCedente;
    set->BeforePost = [&](RecordSet& s) {
        m_dm->qrBoletoCedenteBeforePost(s);
        if (other->qrBoletoCedente->State() == dsInsert)
            other->qrBoletoCedente->Post();
    };
    set->Append();
    m_dm->qrBoletoCedenteBCERAZAO->SetAsString(u"desta estação"_s);
    try {
        set->Post();
        QFAIL("the duplicate key was accepted");
    } catch (const DatabaseError& e) {
        QVERIFY2(e.message().contains(u"PRIMARY"_s, Qt::CaseInsensitive), qPrintable(e.message()));
    }
    QCOMPARE(set->State(), dsInsert);
    QCOMPARE(m_dm->qrBoletoCedenteBCERAZAO->AsString(), u"desta estação"_s);
    set->Post(); // retried: a fresh key
    QCOMPARE(m_dm->qrBoletoCedenteBCECODIGO->AsInteger(), 2);
    QCOMPARE(other->qrBoletoCedenteBCECODIGO->AsInteger(), 1);
    QCOMPARE(count(u"select count(*) from BoletoCedente"_s), 2);
    QCOMPARE(count(u"select count(distinct BCERAZAO) from BoletoCedente"_s), 2);
}

void TestRecordSet::rowWhoseKeyWasGivenToANewOneElsewhere_data()
{
    QTest::addColumn<bool>("deleted");
    QTest::newRow("edited") << false;
    QTest::newRow("deleted") << true;
}

void TestRecordSet::rowWhoseKeyWasGivenToANewOneElsewhere()
{
    QFETCH(bool, deleted);
    sql(u"insert into BoletoCedente (BCECODIGO, BCERAZAO, BCECNPJ) values (1, 'um', '11')"_s);
    sql(u"insert into BoletoCedente (BCECODIGO, BCERAZAO, BCECNPJ) values (2, 'dois', '22')"_s);
    RecordSet* set = m_dm->qrBoletoCedente;
    set->Open();
    set->Last();
    QCOMPARE(m_dm->qrBoletoCedenteBCERAZAO->AsString(), u"dois"_s);

    // Another workstation deletes "dois" and registers another beneficiary,
    // which takes the largest key again.
    auto other = newModule();
    other->qrBoletoCedente->Open();
    other->qrBoletoCedente->Last();
    other->qrBoletoCedente->Delete();
    other->qrBoletoCedente->Append();
    other->qrBoletoCedenteBCERAZAO->SetAsString(u"outra"_s);
    other->qrBoletoCedenteBCECNPJ->SetAsString(u"33"_s);
    other->qrBoletoCedente->Post();
    QCOMPARE(other->qrBoletoCedenteBCECODIGO->AsInteger(), 2);
    const QStringList outra = storedCedente(2);

    // Here "dois" gets a telephone, or is deleted: it is gone, and "outra"
    // is not it.
    try {
        if (deleted) {
            set->Delete();
        } else {
            set->Edit();
            m_dm->qrBoletoCedenteBCETELEFONE->SetAsString(u"11999998888"_s);
            set->Post();
        }
    } catch (const Failure& e) {
        QVERIFY2(e.message().contains(u"excluído em outra estação"_s), qPrintable(e.message()));
    }
    QCOMPARE(storedCedente(2), outra);
}

void TestRecordSet::noTransactionStaysOpenAfterARead()
{
    sql(u"insert into BoletoCedente (BCECODIGO, BCERAZAO) values (1, 'um')"_s);
    m_dm->qrBoletoCedente->Open();
    m_dm->qrEmpresa->Open();
    // Only the counting statement's own transaction is open on this
    // connection while the two sets stay open.
    m_dm->qrAux->Close();
    m_dm->qrAux->SetSQL(
        u"select count(*) from mon$transactions where mon$attachment_id = current_connection"_s);
    m_dm->qrAux->Open();
    QCOMPARE(m_dm->qrAux->Fields(0).AsInteger(), 1);
    QCOMPARE(m_dm->qrBoletoCedente->State(), dsBrowse);
}

void TestRecordSet::companyDeleteMatchesRowsWithoutCode()
{
    sql(u"insert into Empresa (CODIGO, NOME) values (null, 'sem código')"_s);
    sql(u"insert into Empresa (CODIGO, NOME) values (7, 'sete')"_s);
    RecordSet* set = m_dm->qrEmpresa;
    set->Open();
    QCOMPARE(set->RecordCount(), 2);
    set->First();
    QVERIFY(m_dm->qrEmpresaCODIGO->IsNull());
    set->Delete();
    QCOMPARE(count(u"select count(*) from Empresa"_s), 1);
    QCOMPARE(m_dm->qrEmpresaCODIGO->AsInteger(), 7);
    set->Delete();
    QCOMPARE(count(u"select count(*) from Empresa"_s), 0);
}

QTEST_GUILESS_MAIN(TestRecordSet)
#include "tst_recordset.moc"
