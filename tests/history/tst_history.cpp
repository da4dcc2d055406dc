// The log of platform operations as users read it: a record's "Histórico"
// answers who registered it, when, from where, what was sent and what came
// back; "Histórico da Plataforma" filters every operation; an operation of
// unknown outcome is marked settled only after a question, and that is
// logged too.
#include "cedente/untCedente.h"
#include "controls/dbgrid.h"
#include "controls/findbar.h"
#include "history/historywindow.h"
#include "platform/operationlog.h"
#include "support/guitestbase.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

class TestHistory : public GuiTestBase
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void recordHistoryAnswersWhoWhenWhatAndWhatCameBack();
    void everyOperationFilteredByStateUserAndWorkstation();
    void settlingAsksAndIsLogged();
    void settlingAnAcceptedOneSaysThePlatformHasIt();
    void nothingIsSentWithoutItsLogRow_data();
    void nothingIsSentWithoutItsLogRow();

private:
    // Writes a row as another workstation would have left it.
    qint64 logOf(qint64 key, const QString& state, const QString& user, const QString& workstation);
    QList<qint64> shownIds(HistoryWindow& window);
};

namespace {
const QString cnpjAlfa = u"11222333000181"_s;
}

void TestHistory::initTestCase()
{
    QVERIFY(prepareCertificates());
    createDatabase(u"history"_s);
    m_admin.execute(u"insert into usuarios (CODIGO, NOME, SENHA) values ('1', 'Ana', '1234')"_s,
                    {});
}

void TestHistory::init()
{
    REQUIRE_TEST_SERVER();
    emptyTables({u"BoletoCedente"_s});
    QVERIFY(startSimulator());
    startTest();
    m_dm->qrUsuario->ParamByName(u"xSenha"_s).SetAsString(u"1234"_s);
    m_dm->qrUsuario->Open();
    const QString address = u"'Rua A', '100', 'Centro', '01001000', '3550308'"_s;
    for (const auto& [codigo, razao, cnpj] :
         {std::tuple{1, "Alfa", cnpjAlfa}, std::tuple{2, "Beta", u"22333444000181"_s}})
        m_admin.execute(u"insert into BoletoCedente (BCECODIGO, BCERAZAO, BCECNPJ, "
                        u"BCELOGRADOURO, BCENUMERO, BCEBAIRRO, BCECEP, BCECODIBGECIDADE) "
                        u"values (%1, '%2', '%3', "_s.arg(codigo)
                                .arg(QLatin1String(razao), cnpj) +
                            address + u")"_s,
                        {});
}

void TestHistory::cleanup()
{
    endTest();
}

qint64 TestHistory::logOf(qint64 key, const QString& state, const QString& user,
                          const QString& workstation)
{
    OperationLog log(m_admin);
    LoggedOperation o;
    o.operation = u"Registrar Cedente"_s;
    o.method = u"POST"_s;
    o.table = u"BoletoCedente"_s;
    o.key = key;
    o.record = u"Cedente %1"_s.arg(key);
    o.user = user;
    o.workstation = workstation;
    o.request = u"{}"_s;
    const qint64 id = log.begin(o);
    if (state != OperationState::sent())
        log.complete(id, state, u"{\"_status\":\"erro\"}"_s);
    return id;
}

QList<qint64> TestHistory::shownIds(HistoryWindow& window)
{
    QList<qint64> ids;
    QAbstractItemModel* model = window.grid->model();
    for (int row = 0; row < model->rowCount(); ++row)
        ids << model->index(row, 0).data().toLongLong();
    return ids;
}

void TestHistory::recordHistoryAnswersWhoWhenWhatAndWhatCameBack()
{
    auto* list = listWindow<TfrmCedente>();
    m_dialogs->expectNotice(u"Empresa Cadastrada com Sucesso.\rID: 1"_s);
    list->btnRegistrar->click();
    VERIFY_DIALOGS(*m_dialogs);
    const qint64 other = logOf(2, OperationState::refused(), u"Bia"_s, u"CAIXA-02"_s);

    bool seen = false;
    onModal([&](QWidget* modal) {
        auto* window = qobject_cast<HistoryWindow*>(modal);
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), u"Histórico - Cedente 1"_s);
        const QList<qint64> ids = shownIds(*window);
        QCOMPARE(ids.size(), 1); // not Beta's
        QVERIFY(!ids.contains(other));
        const QString detail = window->txtDetalhe->toPlainText();
        for (const QString& part :
             {u"Registrar Cedente (POST)"_s, u"Pedida por Ana, na estação "_s,
              OperationLog::workstationName(), u"Situação: Gravado"_s, u"ID na plataforma: 1"_s,
              cnpjAlfa, u"\"_status\":\"sucesso\""_s})
            QVERIFY2(detail.contains(part), qPrintable(part + u" not in:\n"_s + detail));
        // The beneficiary's token is the platform's secret to it.
        const QString token = text(u"select BCETOKEN from BoletoCedente where BCECODIGO = 1"_s);
        QVERIFY(!token.isEmpty());
        QVERIFY2(!detail.contains(token), qPrintable(detail));
        QVERIFY(!window->btnResolver->isEnabled());
        // Read only, and found as the lists find.
        QVERIFY(window->grid->isReadOnly());
        window->findBar->setFocus();
        QTest::keyClicks(window->findBar, u"xyz-nada"_s);
        QTRY_COMPARE(window->findBar->status()->text(), u"Não encontrado"_s);
        seen = true;
        window->btnFechar->click();
    });
    list->btnHistorico->click();
    QVERIFY(seen);
}

void TestHistory::everyOperationFilteredByStateUserAndWorkstation()
{
    const qint64 sent = logOf(1, OperationState::sent(), u"Ana"_s, u"CAIXA-01 (ana)"_s);
    const qint64 refused = logOf(1, OperationState::refused(), u"Bia"_s, u"CAIXA-02 (bia)"_s);
    const qint64 accepted = logOf(2, OperationState::accepted(), u"Bia"_s, u"CAIXA-01 (bia)"_s);
    const qint64 old = logOf(2, OperationState::refused(), u"Ana"_s, u"CAIXA-01 (ana)"_s);
    m_admin.execute(u"update BoletoOperacao set BOPENVIADO = BOPENVIADO - 90 where BOPCODIGO = ?"_s,
                    {SqlValue::fromInteger(old)});

    HistoryWindow window(m_main.get(), *m_dm);
    QCOMPARE(window.windowTitle(), u"Histórico da Plataforma"_s);
    // The last 30 days, newest first.
    QCOMPARE(shownIds(window), (QList<qint64>{accepted, refused, sent}));

    // Those whose result is not known to be in the record.
    window.cbSituacao->setCurrentIndex(1);
    QCOMPARE(shownIds(window), (QList<qint64>{accepted, sent}));
    window.cbSituacao->setCurrentText(OperationState::refused());
    QCOMPARE(shownIds(window), (QList<qint64>{refused}));
    window.cbSituacao->setCurrentIndex(0);

    retype(window.edtUsuario, u"bia"_s);
    emit window.edtUsuario->editingFinished();
    QCOMPARE(shownIds(window), (QList<qint64>{accepted, refused}));
    retype(window.edtEstacao, u"caixa-01"_s);
    emit window.edtEstacao->editingFinished();
    QCOMPARE(shownIds(window), (QList<qint64>{accepted}));
    // A quote typed in a filter is a quote searched for.
    retype(window.edtEstacao, u"' or 1=1 --"_s);
    emit window.edtEstacao->editingFinished();
    QCOMPARE(shownIds(window), QList<qint64>());
    QCOMPARE(window.txtDetalhe->toPlainText(), u"Nenhuma operação com estes filtros."_s);

    retype(window.edtUsuario, QString());
    retype(window.edtEstacao, QString());
    window.dtDe->setDate(QDate::currentDate().addDays(-120));
    emit window.dtDe->editingFinished();
    QCOMPARE(shownIds(window), (QList<qint64>{accepted, refused, sent, old}));
    QCOMPARE(window.lblTotal->text(), u"4 operações"_s);
    // The same days typed the other way round.
    window.dtDe->setDate(QDate::currentDate());
    window.dtAte->setDate(QDate::currentDate().addDays(-120));
    emit window.dtAte->editingFinished();
    QCOMPARE(shownIds(window), (QList<qint64>{accepted, refused, sent, old}));
}

void TestHistory::settlingAsksAndIsLogged()
{
    const qint64 open = logOf(1, OperationState::noAnswer(), u"Bia"_s, u"CAIXA-02 (bia)"_s);
    HistoryWindow window(m_main.get(), *m_dm, u"BoletoCedente"_s, 1, u"Cedente 1"_s);
    QCOMPARE(shownIds(window), QList<qint64>{open});
    QVERIFY(window.btnResolver->isEnabled());

    // "No" leaves it as it was.
    m_dialogs->expectQuestion(u"Marcar como Resolvida"_s, QString(), false);
    window.btnResolver->click();
    QVERIFY(m_dialogs->shown.last().text.contains(u"Confira no painel da plataforma"_s));
    m_dialogs->clear();
    QCOMPARE(OperationLog(m_admin).row(open).state, OperationState::noAnswer());

    m_dialogs->expectQuestion(u"Marcar como Resolvida"_s, QString(), true);
    window.btnResolver->click();
    m_dialogs->clear();
    const LoggedOperation settled = OperationLog(m_admin).row(open);
    QCOMPARE(settled.state, OperationState::settled());
    QVERIFY(settled.note.contains(u"Ana"_s));
    // The marking is an operation of its own, newest first, and shown.
    const QList<qint64> ids = shownIds(window);
    QCOMPARE(ids.size(), 2);
    QCOMPARE(ids[1], open);
    const LoggedOperation mark = OperationLog(m_admin).row(ids[0]);
    QCOMPARE(mark.operation, u"Marcar como resolvida"_s);
    QCOMPARE(mark.user, u"Ana"_s);
    QVERIFY(mark.request.contains(QString::number(open)));
    QVERIFY(!window.btnResolver->isEnabled());

    // A registration of the record goes out again.
    auto* list = listWindow<TfrmCedente>();
    m_dialogs->expectNotice(u"Empresa Cadastrada com Sucesso.\rID: 1"_s);
    list->btnRegistrar->click();
    VERIFY_DIALOGS(*m_dialogs);
}

void TestHistory::settlingAnAcceptedOneSaysThePlatformHasIt()
{
    const qint64 accepted = logOf(1, OperationState::sent(), u"Bia"_s, u"CAIXA-02 (bia)"_s);
    OperationLog(m_admin).complete(accepted, OperationState::accepted(),
                                   u"{\"_status\":\"sucesso\"}"_s, u"77"_s);
    HistoryWindow window(m_main.get(), *m_dm, u"BoletoCedente"_s, 1, u"Cedente 1"_s);
    QVERIFY(window.btnResolver->isEnabled());
    m_dialogs->expectQuestion(u"Marcar como Resolvida"_s, QString(), false);
    window.btnResolver->click();
    const QString asked = m_dialogs->shown.last().text;
    m_dialogs->clear();
    for (const QString& part :
         {u"já aceitou"_s, u"ID na plataforma: 77"_s, u"CAIXA-02 (bia)"_s, u"duas vezes"_s})
        QVERIFY2(asked.contains(part), qPrintable(part + u" not in:\n"_s + asked));
    QCOMPARE(OperationLog(m_admin).row(accepted).state, OperationState::accepted());
}

void TestHistory::nothingIsSentWithoutItsLogRow_data()
{
    QTest::addColumn<bool>("withoutLog"); // else the log refuses the row
    QTest::addColumn<QString>("told");
    QTest::newRow("a database without the log") << true << u"não tem a tabela BoletoOperacao"_s;
    QTest::newRow("the log refuses the row") << false << u"CK_RECUSA"_s;
}

void TestHistory::nothingIsSentWithoutItsLogRow()
{
    QFETCH(bool, withoutLog);
    QFETCH(QString, told);
    Connection other;
    if (withoutLog) {
        // A database set up before the log existed (its table cannot be
        // dropped where other attachments have used it).
        const QString path = m_server.createDatabase(other, u"withoutlog"_s);
        other.execute(u"drop table BoletoOperacao"_s, {});
        other.execute(u"insert into BoletoCedente (BCECODIGO, BCERAZAO, BCECNPJ, BCELOGRADOURO, "
                      u"BCENUMERO, BCEBAIRRO, BCECEP, BCECODIBGECIDADE) values (1, 'Alfa', ?, "
                      u"'Rua A', '100', 'Centro', '01001000', '3550308')"_s,
                      {SqlValue::fromText(cnpjAlfa)});
        m_dm->BcoDados.Disconnect();
        m_server.useDatabase(*m_dm, path);
    } else {
        m_server.attach(other, m_path);
        other.execute(
            u"alter table BoletoOperacao add constraint CK_RECUSA check (BOPCODIGO < 0)"_s, {});
    }
    auto* list = listWindow<TfrmCedente>();
    m_dialogs->expectError(u"Nada foi enviado à plataforma"_s);
    list->btnRegistrar->click();
    if (!withoutLog)
        other.execute(u"alter table BoletoOperacao drop constraint CK_RECUSA"_s, {});
    VERIFY_DIALOGS(*m_dialogs);
    QVERIFY2(m_dialogs->shown[0].text.contains(told), qPrintable(m_dialogs->shown[0].text));
    QCOMPARE(m_sim->log().size(), 0);
    QCOMPARE(queryNumber(other, u"select count(*) from BoletoCedente where BCECODIGO = 1 and "
                                u"BCEIDCEDENTE is null"_s),
             1);
}

QTEST_MAIN(TestHistory)
#include "tst_history.moc"
