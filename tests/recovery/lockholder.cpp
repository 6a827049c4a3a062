// The child process of tst_recovery: takes the lock file it is given as a
// keeper does, says "locked" on stdout and waits to be killed.
//
//   lockholder LOCKFILE [APPLICATION-NAME]

#include <QCoreApplication>
#include <QLockFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    // An editor may call itself otherwise than its executable is named.
    if (argc > 2)
        QCoreApplication::setApplicationName(QString::fromLocal8Bit(argv[2]));
    QLockFile lock(QString::fromLocal8Bit(argv[1]));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return 1;
    std::puts("locked");
    std::fflush(stdout);
    return app.exec();
}
