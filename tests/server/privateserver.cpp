#include "privateserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QUrl>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The newest installed server's programs.
QString serverPrograms()
{
    QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QStringList found = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    std::sort(found.begin(), found.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    for (auto v = found.rbegin(); v != found.rend(); ++v)
        if (QFile::exists(versions.filePath(*v + QStringLiteral("/bin/initdb"))))
            return versions.filePath(*v + QStringLiteral("/bin"));
    return QString();
}

} // namespace

PrivateServer::PrivateServer() : m_bin(serverPrograms())
{
    if (m_bin.isEmpty()) {
        m_failure = QStringLiteral("no PostgreSQL server is installed (scripts/setup installs it)");
        return;
    }
    if (!m_dir.isValid()) {
        m_failure = QStringLiteral("no temporary folder");
        return;
    }
    QFile pw(m_dir.filePath(QStringLiteral("pw")));
    if (!pw.open(QIODevice::WriteOnly) || pw.write(password().toUtf8() + '\n') < 0) {
        m_failure = QStringLiteral("cannot write the password file");
        return;
    }
    pw.close();
    QDir().mkpath(socketFolder());
    if (geteuid() == 0) {
        // The server's own account must own its folder.
        const passwd *account = getpwnam("postgres");
        if (!account) {
            m_failure = QStringLiteral("running as root, and there is no postgres account to run the server as");
            return;
        }
        for (const QString &path : {m_dir.path(), pw.fileName(), socketFolder()})
            if (chown(QFile::encodeName(path).constData(), account->pw_uid, account->pw_gid) != 0) {
                m_failure = QStringLiteral("cannot hand %1 to the postgres account").arg(path);
                return;
            }
        chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
    }
    bool ok = false;
    const QString data = m_dir.filePath(QStringLiteral("data"));
    QString out = run(m_bin + QStringLiteral("/initdb"),
        {QStringLiteral("-D"), data, QStringLiteral("-U"), user(), QStringLiteral("--auth=scram-sha-256"),
            QStringLiteral("--pwfile=") + pw.fileName(), QStringLiteral("-E"), QStringLiteral("UTF8"),
            QStringLiteral("--no-locale")},
        &ok);
    if (!ok) {
        m_failure = QStringLiteral("initdb failed: ") + out;
        return;
    }
    out = run(m_bin + QStringLiteral("/pg_ctl"),
        {QStringLiteral("-D"), data, QStringLiteral("-l"), m_dir.filePath(QStringLiteral("server.log")),
            QStringLiteral("-w"), QStringLiteral("-o"),
            QStringLiteral("-c listen_addresses='' -c unix_socket_directories='%1' -p %2 -c fsync=off")
                .arg(socketFolder())
                .arg(port()),
            QStringLiteral("start")},
        &ok);
    if (!ok) {
        m_failure = QStringLiteral("the server did not start: ") + out;
        return;
    }
    m_running = true;
}

PrivateServer::~PrivateServer()
{
    stop();
}

void PrivateServer::stop()
{
    if (!m_running)
        return;
    run(m_bin + QStringLiteral("/pg_ctl"),
        {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-m"), QStringLiteral("immediate"),
            QStringLiteral("-w"), QStringLiteral("stop")});
    m_running = false;
}

QString PrivateServer::socketFolder() const
{
    return m_dir.filePath(QStringLiteral("socket"));
}

QString PrivateServer::url(const QString &database) const
{
    // A socket folder stands as the host, percent-encoded.
    // Appended, not arg()-ed: the encoded folder holds "%2F".
    return QStringLiteral("postgresql://") + user() + QLatin1Char('@')
         + QString::fromLatin1(QUrl::toPercentEncoding(socketFolder())) + QLatin1Char(':') + QString::number(port())
         + QLatin1Char('/') + database;
}

QString PrivateServer::createDatabase(const QString &name)
{
    bool ok = false;
    const QString out = psql(QStringLiteral("postgres"), QStringLiteral("create database \"%1\"").arg(name), &ok);
    return ok ? QString() : out;
}

QString PrivateServer::psql(const QString &database, const QString &sql, bool *ok)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), password());
    p.setProcessEnvironment(env);
    p.start(m_bin + QStringLiteral("/psql"),
        {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"), QStringLiteral("-v"),
            QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), socketFolder(), QStringLiteral("-p"),
            QString::number(port()), QStringLiteral("-U"), user(), QStringLiteral("-d"), database, QStringLiteral("-c"),
            sql});
    const bool done = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok)
        *ok = done;
    return QString::fromUtf8(done ? p.readAllStandardOutput() : p.readAllStandardError()).trimmed();
}

QString PrivateServer::run(const QString &program, const QStringList &arguments, bool *ok) const
{
    QProcess p;
    if (geteuid() == 0)
        p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program} + arguments);
    else
        p.start(program, arguments);
    const bool done = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok)
        *ok = done;
    return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

QString PrivateServer::client(const QString &program, const QStringList &arguments, const QByteArray &input,
    bool *ok) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGHOST"), socketFolder());
    env.insert(QStringLiteral("PGPORT"), QString::number(port()));
    env.insert(QStringLiteral("PGUSER"), user());
    env.insert(QStringLiteral("PGPASSWORD"), password());
    p.setProcessEnvironment(env);
    // Without a controlling terminal a prompt reads standard input.
    p.setChildProcessModifier([] { setsid(); });
    p.start(m_bin + QLatin1Char('/') + program, arguments);
    p.write(input);
    p.closeWriteChannel();
    const bool done = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok)
        *ok = done;
    return QString::fromUtf8(done ? p.readAllStandardOutput() : p.readAllStandardError()).trimmed();
}

QString PrivateServer::urlAs(const QString &login, const QString &database) const
{
    QString location = url(database);
    return location.replace(0, QStringLiteral("postgresql://").size() + user().size(),
        QStringLiteral("postgresql://") + login);
}

QString PrivateServer::start()
{
    if (m_running)
        return QString();
    bool ok = false;
    const QString out = run(m_bin + QStringLiteral("/pg_ctl"),
        {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-l"),
            m_dir.filePath(QStringLiteral("server.log")), QStringLiteral("-w"), QStringLiteral("-o"),
            QStringLiteral("-c listen_addresses='' -c unix_socket_directories='%1' -p %2 -c fsync=off")
                .arg(socketFolder())
                .arg(port()),
            QStringLiteral("start")},
        &ok);
    m_running = ok;
    return ok ? QString() : out;
}

QString PrivateServer::restart()
{
    bool ok = false;
    // The options it was started with are kept in the cluster.
    const QString out = run(m_bin + QStringLiteral("/pg_ctl"),
        {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-l"),
            m_dir.filePath(QStringLiteral("server.log")), QStringLiteral("-m"), QStringLiteral("fast"),
            QStringLiteral("-w"), QStringLiteral("restart")},
        &ok);
    return ok ? QString() : out;
}

QString PrivateServer::terminateSessions(const QString &database)
{
    const QString others = QStringLiteral("from pg_stat_activity where datname = '%1' and pid <> pg_backend_pid()")
                               .arg(QString(database).replace(QLatin1Char('\''), QStringLiteral("''")));
    bool ok = false;
    QString out = psql(QStringLiteral("postgres"), QStringLiteral("select count(pg_terminate_backend(pid)) ") + others, &ok);
    if (!ok)
        return out;
    for (int i = 0; i < 100; ++i) {
        out = psql(QStringLiteral("postgres"), QStringLiteral("select count(*) ") + others, &ok);
        if (ok && out == QLatin1String("0"))
            return QString();
        QThread::msleep(50);
    }
    return QStringLiteral("sessions on %1 did not end: %2").arg(database, out);
}
