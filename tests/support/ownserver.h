#pragma once

#include "support/testserver.h"

#include <QStringList>

// A Firebird server of a test program's own (scripts/fbserver), beside the
// one the test command starts: to be stopped and started again, or to run
// with other settings. Stopped when it goes.
class OwnServer
{
public:
    OwnServer() = default;
    OwnServer(const OwnServer&) = delete;
    OwnServer& operator=(const OwnServer&) = delete;
    ~OwnServer() { stop(); }

    // Starts it on a free port in folder `name` beside the test command's
    // server (a folder the server's user can reach); `settings` are
    // scripts/fbserver's (AuthServer=Legacy_Auth, alias:NAME=PATH...).
    // False, with a warning, when it does not come up.
    bool start(const QString& name, const QStringList& settings = {});
    bool stop();
    // Starts it again over the databases it holds, on the same port.
    bool restart();

    // Its address and SYSDBA; `directory` is where databases may go.
    const TestServer& server() const { return m_server; }

private:
    QString m_dir;
    TestServer m_server;
};
