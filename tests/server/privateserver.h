#pragma once

#include <QString>
#include <QTemporaryDir>

// A PostgreSQL server of the tests' own: a new cluster in a temporary
// folder, reached only through a Unix socket in that folder, stopped and
// removed with this object. Run as the postgres account when the tests run
// as root, since the server refuses to run as root. Its one role logs in
// with a password (scram-sha-256), so that refusals can be tried.
class PrivateServer
{
public:
    PrivateServer();
    ~PrivateServer();
    PrivateServer(const PrivateServer &) = delete;
    PrivateServer &operator=(const PrivateServer &) = delete;

    // Empty when the server runs; else why it does not.
    const QString &failure() const { return m_failure; }

    QString socketFolder() const;
    int port() const { return 5432; }
    static QString user() { return QStringLiteral("modeler"); }
    static QString password() { return QStringLiteral("s3cret-Pw!"); }

    // A location of a database on it, without the password.
    QString url(const QString &database) const;
    // Makes an empty database; answers why not, or nothing.
    QString createDatabase(const QString &name);
    // Runs SQL through psql on a database; answers its output, or why not.
    QString psql(const QString &database, const QString &sql, bool *ok = nullptr);
    // Stops the server (a later connection finds it down).
    void stop();

private:
    QString run(const QString &program, const QStringList &arguments, bool *ok = nullptr) const;

    QTemporaryDir m_dir;
    QString m_bin;
    QString m_failure;
    bool m_running = false;

public:
    // Runs one of the server's client programs (createuser, createdb,
    // pg_dump) as an administrator does: as the server's superuser, told
    // where the server is by the environment, with no terminal, so that a
    // prompt reads its answers from input. Answers its output, or why not.
    QString client(const QString &program, const QStringList &arguments, const QByteArray &input = {},
        bool *ok = nullptr) const;
    // A location of a database on it for another login.
    QString urlAs(const QString &login, const QString &database) const;
    // Starts the server again after stop(); answers why not, or nothing.
    QString start();
    // Restarts the server as an administrator does: every session ends.
    QString restart();
    // Ends every session on a database (pg_terminate_backend) and waits
    // until they are gone; answers why not, or nothing.
    QString terminateSessions(const QString &database);
};
