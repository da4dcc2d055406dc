#pragma once

#include "data/untDM.h"
#include "platform/curltransport.h"
#include "support/scripteddialogs.h"
#include "support/simulator.h"
#include "support/testserver.h"

#include <QApplication>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

class DBGrid;
class QLineEdit;

// What the window test programs share: a new database on the test server,
// the scripted dialogs, the data module pointed at the database and a
// stand-in main window for the list windows; and, for the programs that
// talk to the platform, the throw-away certificates, a simulator over HTTPS
// and the transport that trusts it.
//
// A test class derives from it and calls it from its own slots:
//   initTestCase  createDatabase(); prepareCertificates() for the platform
//   init          REQUIRE_TEST_SERVER(), emptyTables(), startSimulator()
//                 for the platform, startTest()
//   cleanup       endTest()
class GuiTestBase : public QObject
{
    Q_OBJECT
protected:
    // A new database with the program's tables, then the SQL scripts
    // (paths in the source tree, "data/demo.sql"); m_admin stays attached
    // to it. Without the test server it does nothing: REQUIRE_TEST_SERVER()
    // in init reports that.
    void createDatabase(const QString& name, const QStringList& scripts = QStringList());
    // Deletes every row of the tables, in the order given, and the log of
    // platform operations.
    void emptyTables(const QStringList& tables);
    // The scripted dialogs (`dialogs`, or plain ones), the data module on
    // the database (and on the simulator with the transport, when they are
    // there) and the stand-in main window, not shown yet.
    void startTest(std::unique_ptr<ScriptedDialogs> dialogs = nullptr);
    // Releases what startTest() and startSimulator() made, the windows
    // first; then fails when the dialogs saw a problem.
    void endTest();

    // The platform part. Each returns false, saying why in a warning, when
    // it fails.
    // The certificates, and m_transport trusting their authority.
    bool prepareCertificates();
    // A new simulator in m_sim, over HTTPS with the "server" certificate;
    // `extra` goes on its command line.
    bool startSimulator(const QStringList& extra = QStringList());
    // Sends `request` through m_transport behind the program's back: true
    // when the platform accepts it.
    bool sendDirectly(const HttpRequestData& request);
    // The requests m_sim has logged whose path starts with `pathPrefix`.
    QList<QJsonObject> requestsTo(const QString& pathPrefix) const;

    // Rows written behind the program's back. `columns` and `values` are
    // SQL as the test writes them.
    // A beneficiary; `id` (BCEIDCEDENTE) is null when it is a null string.
    void insertCedente(int codigo, const QString& razao, const QString& cnpj,
                       const QString& id = QString());
    void insertConta(const QString& columns, const QString& values);
    void insertConvenio(const QString& columns, const QString& values);
    // What m_admin reads, as queryText() and queryNumber() give it.
    QString text(const QString& select, const std::vector<SqlValue>& params = {});
    int count(const QString& select);

    // A list window of type Window in the stand-in main window, at its size;
    // the main window is shown.
    template <typename Window> Window* listWindow()
    {
        auto* window = new Window(m_main.get());
        window->resize(m_main->size());
        m_main->show();
        return window;
    }

    // The modal data-entry window if it is a Window, made the active window
    // as it is for a user; null when it is not one.
    template <typename Window>
    static Window* dataWindow(QWidget* modal = QApplication::activeModalWidget())
    {
        auto* window = qobject_cast<Window*>(modal);
        if (window)
            activate(window);
        return window;
    }

    // Types into an edit, replacing what it shows.
    static void retype(QLineEdit* edit, const QString& text);
    // Clicks a data cell of a grid, as the mouse would.
    static void clickCell(DBGrid* grid, int row, int column);

    TestServer m_server;
    QString m_path;
    Connection m_admin;
    TestCertificates m_certificates;
    std::unique_ptr<CurlTransport> m_transport;
    std::unique_ptr<Simulator> m_sim;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<Tdm> m_dm;
    std::unique_ptr<QWidget> m_main; // stands in for the main window

private:
    static void activate(QWidget* window);
    std::unique_ptr<QTemporaryDir> m_journalDir;
};
