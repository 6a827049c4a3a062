#pragma once

#include "privateserver.h"
#include "servermodel.h"

#include "../edit/editfixture.h"

#include <QtTest>

// What every suite that drives the editor against a model on the tests'
// private server keeps: the server, the editor and the model database made
// last. The server is made before the editor and goes after it.
class ServerEditorSuite
{
protected:
    // "Открыть модель на сервере…" from the menu of an empty spot; the
    // server dialog is answered with the fixture's serverLogins.
    void openServer()
    {
        f.menuChoices = {QStringLiteral("OpenServer")};
        f.rightClick(900, 900);
    }
    // Answers the server dialog with the logins, one per showing, after
    // which it is cancelled.
    void openServer(const QList<platform::ServerLogin> &logins)
    {
        f.serverLogins = logins;
        openServer();
    }

    platform::ServerLogin login(const QString &database) const { return LoginTo(m_server, database); }
    platform::ServerLogin login() const { return login(m_database); }

    // A new model database on the server, saved there by another editor at
    // revision 1, then changed by whatever the statements do; its URL.
    QString newModel(const QString &model, const QStringList &statements = {})
    {
        m_database = QStringLiteral("model%1").arg(++m_count);
        if (const QString failure = MakeServerModel(m_server, m_database, model); !failure.isEmpty())
            qFatal("%s", qPrintable(failure));
        m_url = m_server.url(m_database);
        for (const QString &statement : statements) {
            bool ok = false;
            const QString out = m_server.psql(m_database, statement, &ok);
            if (!ok)
                qFatal("%s", qPrintable(out));
        }
        return m_url;
    }

    PrivateServer m_server;
    EditFixture f;
    QString m_url;
    QString m_database;
    int m_count = 0;
};
