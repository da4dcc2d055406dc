#include "support/guitestbase.h"

#include "checks/fieldchecks.h"

#include "controls/dbgrid.h"
#include "platform/keptresults.h"
#include "platform/pendingresults.h"
#include "platform/platformjson.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QWindow>

using namespace Qt::StringLiterals;

void GuiTestBase::createDatabase(const QString& name, const QStringList& scripts)
{
    if (!TestServer::available())
        return;
    m_server = TestServer::fromEnvironment();
    m_path = m_server.createDatabase(m_admin, name);
    for (const QString& script : scripts)
        m_admin.executeScript(readTextFile(sourcePath(script)));
}

void GuiTestBase::emptyTables(const QStringList& tables)
{
    for (const QString& table : tables)
        m_admin.execute(u"delete from "_s + table, {});
    // A key given again with the same identity would find the old rows.
    m_admin.execute(u"delete from BoletoOperacao"_s, {});
}

void GuiTestBase::startTest(std::unique_ptr<ScriptedDialogs> dialogs)
{
    m_dialogs = dialogs ? std::move(dialogs) : std::make_unique<ScriptedDialogs>();
    m_dm = std::make_unique<Tdm>(m_dialogs.get());
    m_server.useDatabase(*m_dm, m_path);
    if (m_sim)
        m_dm->platform.url = m_sim->baseUrl();
    if (m_transport)
        m_dm->setTransport(m_transport.get());
    m_main = std::make_unique<QWidget>();
    m_main->resize(1200, 700);
    storeKeptResultsOnReconnection(*m_dm);
    // The municipality and bank lists built into the program (the folder
    // for later ones is empty), and kept platform results of the test's own.
    m_journalDir = std::make_unique<QTemporaryDir>();
    ReferenceData::setFolder(m_journalDir->filePath(QStringLiteral("reference")));
    keptResults().setPath(m_journalDir->filePath(QStringLiteral("kept.sqlite")));
}

void GuiTestBase::endTest()
{
    const QStringList problems = m_dialogs ? m_dialogs->problems() : QStringList();
    m_main.reset();
    m_dm.reset();
    m_dialogs.reset();
    m_sim.reset();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

bool GuiTestBase::prepareCertificates()
{
    if (!m_certificates.make()) {
        qWarning("%s", qPrintable(m_certificates.error()));
        return false;
    }
    m_transport = std::make_unique<CurlTransport>(m_certificates.file(u"ca.pem"_s));
    return true;
}

bool GuiTestBase::startSimulator(const QStringList& extra)
{
    m_sim = std::make_unique<Simulator>();
    if (!m_sim->start(&m_certificates, u"server"_s, extra)) {
        qWarning("%s", qPrintable(m_sim->error()));
        return false;
    }
    return true;
}

bool GuiTestBase::sendDirectly(const HttpRequestData& request)
{
    const QByteArray reply = m_transport->send(request);
    if (PlatformReply(reply).isSuccess())
        return true;
    qWarning("refused: %s", reply.constData());
    return false;
}

QList<QJsonObject> GuiTestBase::requestsTo(const QString& pathPrefix) const
{
    QList<QJsonObject> requests;
    for (const QJsonObject& entry : m_sim->log())
        if (entry[u"path"_s].toString().startsWith(pathPrefix))
            requests << entry;
    return requests;
}

void GuiTestBase::insertCedente(int codigo, const QString& razao, const QString& cnpj,
                                const QString& id)
{
    m_admin.execute(u"insert into BoletoCedente (BCECODIGO, BCERAZAO, BCECNPJ, BCEIDCEDENTE) "
                    u"values (?, ?, ?, ?)"_s,
                    {SqlValue::fromInteger(codigo), SqlValue::fromText(razao),
                     SqlValue::fromText(cnpj),
                     id.isNull() ? SqlValue::null() : SqlValue::fromText(id)});
}

void GuiTestBase::insertConta(const QString& columns, const QString& values)
{
    m_admin.execute(u"insert into BoletoConta ("_s + columns + u") values ("_s + values + u")"_s,
                    {});
}

void GuiTestBase::insertConvenio(const QString& columns, const QString& values)
{
    m_admin.execute(u"insert into BoletoConvenio ("_s + columns + u") values ("_s + values + u")"_s,
                    {});
}

QString GuiTestBase::text(const QString& select, const std::vector<SqlValue>& params)
{
    return queryText(m_admin, select, params);
}

int GuiTestBase::count(const QString& select)
{
    return queryNumber(m_admin, select);
}

void GuiTestBase::retype(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, text);
}

void GuiTestBase::clickCell(DBGrid* grid, int row, int column)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

void GuiTestBase::activate(QWidget* window)
{
    window->activateWindow();
    if (!QTest::qWaitFor(
            [window] { return QGuiApplication::focusWindow() == window->windowHandle(); }))
        qWarning("the data-entry window did not become active");
}
