#include "app/commandline.h"

#include "platform/error.h"
#include "storage/modelfile.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>

namespace {

const char usage[] = "Usage: procmodeler [--new-database FILE | --help]\n"
                     "\n"
                     "Without options, starts the editor of business-process models.\n"
                     "\n"
                     "Options:\n"
                     "  --new-database FILE  Make FILE a new, empty model database and exit.\n"
                     "                       An existing FILE is refused and left untouched.\n"
                     "                       Open it in the editor with \"Load\", then \"Save\".\n"
                     "  -h, --help           Show this help and exit.\n";

int fail(const QString &message)
{
    std::fprintf(stderr, "procmodeler: %s\n", message.toLocal8Bit().constData());
    return 1;
}

} // namespace

std::optional<int> RunCommandLine(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (arg == QLatin1String("--new-database") || arg.startsWith(QLatin1String("--new-database="))) {
            QString file = arg.section(QLatin1Char('='), 1);
            if (!arg.contains(QLatin1Char('=')) && i + 1 < argc)
                file = QString::fromLocal8Bit(argv[i + 1]);
            if (file.isEmpty())
                return fail(QStringLiteral("--new-database needs a FILE; see --help."));
            // The database driver is a plugin; loading it needs an application.
            QCoreApplication app(argc, argv);
            try {
                CreateModelDatabase(file);
            } catch (const platform::Error &e) {
                return fail(e.message());
            }
            return 0;
        }
    }
    return std::nullopt;
}
