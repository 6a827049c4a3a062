/*
 * Turns the arguments into one decision: a job done here that ends in an exit status, or a model
 * for the editor to open. RunCommandLine first collects options, operands and bare names, keeping
 * only the first complaint, and checks how they combine after the loop, because options may come
 * in varying order. Help is answered before a complaint, a complaint before the version, and the
 * version before a job. Each job creates its own application object, prints the paths it made on
 * stdout, puts remarks on stderr, and turns a platform::Error into status 1.
 */
#include "app/commandline.h"

#include "bpmn/bpmnexport.h"
#include "bpmn/bpmnimport.h"
#include "core/error.h"
#include "core/shownpath.h"
#include "database/serverlocation.h"
#include "picture/modelexport.h"
#include "storage/modelfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QGuiApplication>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace {

// Goes to stdout for --help and to stderr after a misuse message. The statuses named at its end
// are the ones fail and misuse return, so change them together.
const char usage[] = "Usage: procmodeler [--] [MODEL]\n"
                     "       procmodeler --new-database FILE\n"
                     "       procmodeler --new-database URL --team ROLE\n"
                     "       procmodeler --export MODEL OUTDIR\n"
                     "       procmodeler --export-bpmn MODEL FILE.bpmn\n"
                     "       procmodeler --import-bpmn FILE.bpmn MODEL\n"
                     "       procmodeler --help | --version\n"
                     "\n"
                     "Starts the editor of business-process models. With MODEL, a model database\n"
                     "file or a postgresql://[user@]host[:port]/dbname URL, the editor opens it as\n"
                     "\"Load\" does, once it has offered back a model kept after a crash; for a\n"
                     "server that wants a password the server dialog asks for it. A MODEL that\n"
                     "cannot be opened is named in a message and the editor starts empty.\n"
                     "\"--\" ends the options, so that a MODEL may start with \"-\".\n"
                     "\n"
                     "Options:\n"
                     "  --new-database FILE  Make FILE a new, empty model database and exit.\n"
                     "                       Missing folders above FILE are made; prints the\n"
                     "                       path of the file made. An existing FILE is refused\n"
                     "                       and left untouched.\n"
                     "                       Open it in the editor with \"Load\", then \"Save\".\n"
                     "                       FILE may be a postgresql://[user@]host[:port]/dbname\n"
                     "                       URL of an empty database: the model tables are made\n"
                     "                       there; a database that holds them is refused.\n"
                     "  --team ROLE          With --new-database URL: the model tables are made\n"
                     "                       as the group role ROLE, which owns them, and ROLE\n"
                     "                       is recorded in the database, so that every editor\n"
                     "                       of a member acts as ROLE. The caller must be a\n"
                     "                       member and ROLE must be allowed to create tables\n"
                     "                       in the schema; else nothing is made.\n"
                     "  --export MODEL OUTDIR\n"
                     "                       Read the model database MODEL (without changing it)\n"
                     "                       and write into OUTDIR, for every level of the model,\n"
                     "                       \"<caption>.svg\" and \"<caption>.png\" (the caption as\n"
                     "                       the editor shows it, such as \"Диаграмма А1.2\"), then\n"
                     "                       \"model.pdf\" with a page per level. Prints each file\n"
                     "                       written; writes nothing when MODEL cannot be read,\n"
                     "                       and changes nothing in OUTDIR when a file cannot be\n"
                     "                       written. Refuses a file in OUTDIR that is a link,\n"
                     "                       not a plain file, or MODEL itself. Level pictures\n"
                     "                       of an earlier export that this one does not replace\n"
                     "                       are kept and counted on stderr, and so are rows of\n"
                     "                       MODEL that have no place in the model.\n"
                     "  --export-bpmn MODEL FILE.bpmn\n"
                     "                       Read the model database MODEL (without changing it)\n"
                     "                       and write the whole model into FILE.bpmn as BPMN 2.0\n"
                     "                       with its diagrams; prints the file written.\n"
                     "  --import-bpmn FILE.bpmn MODEL\n"
                     "                       Make MODEL, a new model database file, from the BPMN\n"
                     "                       2.0 file FILE.bpmn; an existing MODEL is refused and\n"
                     "                       left untouched. What the model has no place for is\n"
                     "                       listed on stderr; prints the path of the file made.\n"
                     "  -h, --help           Show this help and exit.\n"
                     "  --version            Show the version and exit.\n"
                     "\n"
                     "Exit status: 0 on success, 1 when an option's work failed, 2 when the\n"
                     "command line is wrong.\n";

// Remarks go to stderr so that stdout holds only paths, which a script can read line by line. The
// message is an argument of %s and not the format itself; a percent sign in a file name is
// therefore printed as it stands.
void note(const QString &message)
{
    std::fprintf(stderr, "procmodeler: %s\n", message.toLocal8Bit().constData());
}

// Hands back the status, so that a job can report and leave in one statement.
int fail(const QString &message)
{
    note(message);
    return 1;
}

// One line: how many, and the first few by name.
QString staleNote(const QStringList &files)
{
    // Five files a to e read "5 level files …: a, b, c and 2 more"; with three or fewer, mid
    // returns the whole list and no tail is added. The caller passes a list that is not empty.
    const int shown = 3;
    QString names = files.mid(0, shown).join(QLatin1String(", "));
    if (files.size() > shown)
        names += QStringLiteral(" and %1 more").arg(files.size() - shown);
    const QString what = files.size() == 1
        ? QStringLiteral("1 level file of an earlier export, not of this model, was left as it was")
        : QStringLiteral("%1 level files of an earlier export, not of this model, were left as they were")
              .arg(files.size());
    return what + QStringLiteral(": ") + names;
}

// Reads the model without changing it and writes its level pictures into outDir. Unread rows and
// files left from an earlier export are only noted; they do not change the status from 0.
int exportModel(int argc, char **argv, const QString &model, const QString &outDir)
{
    // Fonts and painting need a GUI application, but no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Has to follow the lines above: Qt reads the platform variable while the application is
    // constructed. A value the user has set is kept, and an empty one counts as unset.
    QGuiApplication app(argc, argv);
    try {
        const OpenedModel opened = OpenModel(model, OpenMode::ReadOnly);
        if (const QString unread = opened.unread.note(); !unread.isEmpty())
            note(unread);
        const FolderExport result
            = ExportModelToFolder(*opened.model.RootLevel, outDir, {model}, [](const QString &file) {
                  std::printf("%s\n", QDir::toNativeSeparators(file).toLocal8Bit().constData());
                  // Output to a pipe is buffered in blocks, so without the flush a reading program
                  // would see the paths late, perhaps only at exit.
                  std::fflush(stdout);
              });
        if (!result.staleFiles.isEmpty())
            note(staleNote(result.staleFiles));
    } catch (const platform::Error &e) {
        return fail(e.message());
    } catch (const std::exception &e) {
        // Here what() gives plain bytes, read in the locale's encoding. A std::bad_alloc, for one,
        // ends as a message and status 1 instead of terminating the program.
        return fail(QString::fromLocal8Bit(e.what()));
    }
    return 0;
}

// Read-only as --export: the model is opened as it is, never saved.
int exportBpmn(int argc, char **argv, const QString &model, const QString &file)
{
    QCoreApplication app(argc, argv);
    try {
        const QFileInfo target(file);
        // Compared before the model is opened or anything is written. Canonical paths resolve
        // symbolic links and "..", so another spelling of the model's own path is caught too. The
        // exists() test is needed because canonicalFilePath is empty for a missing file: a missing
        // target and a missing model would otherwise compare equal. A server URL names no local
        // file, so the comparison is skipped for it.
        if (!platform::ServerLocation::isServerUrl(model) && target.exists()
            && target.canonicalFilePath() == QFileInfo(model).canonicalFilePath())
            return fail(QStringLiteral("The BPMN file %1 was not written: it is the model database being read.")
                            .arg(QDir::toNativeSeparators(file)));
        const OpenedModel opened = OpenModel(model, OpenMode::ReadOnly);
        if (const QString unread = opened.unread.note(); !unread.isEmpty())
            note(unread);
        ExportBpmnFile(*opened.model.RootLevel, file);
        // Reached only when the export did not throw, so a printed path stands for a finished
        // call.
        std::printf("%s\n", QDir::toNativeSeparators(target.absoluteFilePath()).toLocal8Bit().constData());
    } catch (const platform::Error &e) {
        return fail(e.message());
    }
    return 0;
}

// The operands come the other way round from exportBpmn: the BPMN file is read and the model is
// the file to be made. Content that found no place is noted on stderr, and the status is still 0.
int importBpmn(int argc, char **argv, const QString &file, const QString &model)
{
    QCoreApplication app(argc, argv);
    try {
        if (const QString leftOut = ImportBpmnFile(file, model); !leftOut.isEmpty())
            note(leftOut);
        std::printf("%s\n", QDir::toNativeSeparators(QFileInfo(model).absoluteFilePath()).toLocal8Bit().constData());
    } catch (const platform::Error &e) {
        return fail(e.message());
    }
    return 0;
}

} // namespace

namespace {

// "host=db dbname=sales password=…", as libpq takes it.
bool LooksLikeConnectionString(const QString &text)
{
    // A word counts only at the start or after white space, with "=" behind it, spaces allowed
    // between: "host = db" counts, "myhost=db" does not. Group 2 holds the word alone, which the
    // password test below relies on.
    static const QRegularExpression pair(QStringLiteral("(^|\\s)(host|hostaddr|port|dbname|user|password|passfile|"
                                                        "sslmode|service|options|application_name)\\s*="),
        QRegularExpression::CaseInsensitiveOption);
    // One such word may begin a file's name; two, or a password, do not.
    if (platform::ServerLocation::isServerUrl(text))
        return false;
    // "host=db dbname=sales" has two pairs and is taken for a connection string; "host=plan.db"
    // has one and stays a file name. A password decides at once, however few pairs there are.
    qsizetype pairs = 0;
    for (auto i = pair.globalMatch(text); i.hasNext();) {
        if (i.next().captured(2).compare(QLatin1String("password"), Qt::CaseInsensitive) == 0)
            return true;
        ++pairs;
    }
    return pairs >= 2;
}

// A wrong command line: what is wrong, then the usage, and no window.
int misuse(const QString &message)
{
    note(message);
    std::fputs("\n", stderr);
    std::fputs(usage, stderr);
    return 2;
}

// An empty team means that no --team was given. As in the other jobs, the path is printed only
// after the work has returned without an error.
int newDatabase(int argc, char **argv, const QString &file, const QString &team)
{
    // The database driver is a plugin; loading it needs an application.
    QCoreApplication app(argc, argv);
    try {
        CreateModelDatabase(file, team);
        // A URL is printed as it was given, since QFileInfo would treat it as a relative path and
        // put the current folder in front of it.
        const QString made = platform::ServerLocation::isServerUrl(file)
            ? file
            : QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
        std::printf("%s\n", made.toLocal8Bit().constData());
    } catch (const platform::Error &e) {
        return fail(e.message());
    }
    return 0;
}

} // namespace

namespace {

enum class Action { Edit, NewDatabase, Export, ExportBpmn, ImportBpmn };

// Names the option for the "one too many" message, which is built only when an action other than
// Edit was chosen. The switch lists every value and has no default, so a compiler can warn when an
// action is added and not handled.
QString actionName(Action action)
{
    switch (action) {
    case Action::Export:
        return QStringLiteral("--export");
    case Action::ExportBpmn:
        return QStringLiteral("--export-bpmn");
    case Action::ImportBpmn:
        return QStringLiteral("--import-bpmn");
    case Action::NewDatabase:
    case Action::Edit:
        break;
    }
    return QStringLiteral("--new-database");
}

} // namespace

CommandLine RunCommandLine(int argc, char **argv)
{
    Action action = Action::Edit;
    // Kept apart from the bare names in models, so that a name left over beside an action can be
    // told from the action's own operands.
    QStringList operands; // of the action: FILE, or MODEL and OUTDIR
    QStringList models;
    std::optional<QString> team;
    bool optionsEnded = false;
    bool help = false;
    bool version = false;
    std::optional<QString> wrong;
    // The first complaint stays: later ones may only follow from it, and the checks after the loop
    // are skipped once it is set.
    auto refuse = [&](const QString &why) {
        if (!wrong)
            wrong = why;
    };
    auto take = [&](Action a) {
        // Edit stands for "no action yet", so the same option given twice is refused just as two
        // different ones are.
        if (action != Action::Edit)
            refuse(QStringLiteral("--new-database, --export, --export-bpmn and --import-bpmn cannot be given together, "
                                  "nor twice."));
        action = a;
    };

    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        // A lone "-" and an empty argument also count as names. "-plan.db" is an unknown option
        // before "--" and a name after it.
        if (optionsEnded || arg == QLatin1String("-") || !arg.startsWith(QLatin1Char('-'))) {
            models << arg;
        } else if (arg == QLatin1String("--")) {
            optionsEnded = true;
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            help = true;
        } else if (arg == QLatin1String("--version")) {
            version = true;
        } else if (arg == QLatin1String("--export")) {
            take(Action::Export);
            // For "procmodeler --export a.db", argc is 3 and i is 1, so 3 >= 3 refuses. The loop
            // ends there, and a.db is not read again as a bare name.
            if (i + 2 >= argc) {
                refuse(QStringLiteral("--export needs a MODEL and an OUTDIR."));
                break;
            }
            // The two operands are taken as they stand, even when one starts with "-", and i then
            // steps over them.
            operands = {QString::fromLocal8Bit(argv[i + 1]), QString::fromLocal8Bit(argv[i + 2])};
            i += 2;
        } else if (arg == QLatin1String("--export-bpmn") || arg == QLatin1String("--import-bpmn")) {
            const bool out = arg == QLatin1String("--export-bpmn");
            take(out ? Action::ExportBpmn : Action::ImportBpmn);
            if (i + 2 >= argc) {
                refuse(out ? QStringLiteral("--export-bpmn needs a MODEL and a FILE.bpmn.")
                           : QStringLiteral("--import-bpmn needs a FILE.bpmn and a MODEL."));
                break;
            }
            // Kept in the order typed: the model is operand 0 for the export and operand 1 for the
            // import. The choice of modelOperand further down depends on this.
            operands = {QString::fromLocal8Bit(argv[i + 1]), QString::fromLocal8Bit(argv[i + 2])};
            i += 2;
        } else if (arg == QLatin1String("--new-database") || arg.startsWith(QLatin1String("--new-database="))) {
            take(Action::NewDatabase);
            // section returns everything after the first "=", so "--new-database=a=b.db" names
            // a=b.db. Without "=" it returns an empty string and the next argument is taken.
            // "--new-database=" with nothing behind it stays empty and is refused; it does not
            // swallow the next argument.
            QString file = arg.section(QLatin1Char('='), 1);
            if (!arg.contains(QLatin1Char('=')) && i + 1 < argc)
                file = QString::fromLocal8Bit(argv[++i]);
            if (file.isEmpty())
                refuse(QStringLiteral("--new-database needs a FILE."));
            operands = {file};
        } else if (arg == QLatin1String("--team") || arg.startsWith(QLatin1String("--team="))) {
            if (team)
                refuse(QStringLiteral("--team is given once."));
            QString role = arg.section(QLatin1Char('='), 1);
            // Reads both spellings, "--team=ROLE" and "--team ROLE", in the same way as
            // --new-database.
            if (!arg.contains(QLatin1Char('=')) && i + 1 < argc)
                role = QString::fromLocal8Bit(argv[++i]);
            if (role.isEmpty())
                refuse(QStringLiteral("--team needs a ROLE."));
            team = role;
        } else {
            refuse(QStringLiteral("unknown option %1.").arg(arg));
        }
    }

    // A group owns tables on a server; a file has no roles.
    if (!wrong && team && (action != Action::NewDatabase || !platform::ServerLocation::isServerUrl(operands.value(0))))
        refuse(QStringLiteral("--team ROLE goes with --new-database and a postgresql:// URL."));

    // "--export a.db out b.db" leaves b.db in models and is refused here, before the job can
    // start.
    if (!wrong && action != Action::Edit && !models.isEmpty())
        refuse(QStringLiteral("%1 takes no MODEL to open; \"%2\" is one too many.")
                   .arg(actionName(action), platform::ShownPath(models.first())));
    // With an action, even a single bare name was refused above, so this concerns the editor
    // alone.
    if (!wrong && models.size() > 1)
        refuse(QStringLiteral("one MODEL at a time; \"%1\" is a second one.").arg(platform::ShownPath(models[1])));
    // A server is named by its URL; a connection string given instead would
    // be taken for a file's name, made as one, and shown with its password.
    const qsizetype modelOperand = action == Action::ImportBpmn ? 1 : 0;
    // value() returns an empty string where an index would run out of range, as when the editor is
    // started without a model. For "--import-bpmn in.bpmn out.db" this picks out.db.
    const QString location = action == Action::Edit ? models.value(0) : operands.value(modelOperand);
    if (!wrong && LooksLikeConnectionString(location))
        refuse(QStringLiteral("модель названа строкой подключения к серверу («host=… dbname=…»); сервер "
                              "называется адресом postgresql://пользователь@сервер/база, а пароль берётся из "
                              "PGPASSWORD или ~/.pgpass. Строка не показана: в ней может быть пароль."));
    // An empty argument, such as a quoted shell variable that is not set, is not the same as no
    // argument, which starts the editor with no model. Looking at the first is enough, since a
    // second was refused above.
    if (!wrong && models.value(0).isEmpty() && !models.isEmpty())
        refuse(QStringLiteral("the MODEL named is empty."));

    // Help is what a user who got the command line wrong looks for.
    if (help) {
        std::fputs(usage, stdout);
        return {0, {}};
    }
    // Past this point operands is complete: one entry for --new-database and two for the other
    // jobs. The plain indexing in the switch below depends on that.
    if (wrong)
        return {misuse(*wrong), {}};
    // Comes before the switch, so "--version --export a.db out" prints the version and exports
    // nothing.
    if (version) {
        std::printf("procmodeler %s\n", PROCMODELER_VERSION);
        return {0, {}};
    }
    switch (action) {
    case Action::NewDatabase:
        return {newDatabase(argc, argv, operands[0], team.value_or(QString())), {}};
    case Action::Export:
        return {exportModel(argc, argv, operands[0], operands[1]), {}};
    case Action::ExportBpmn:
        return {exportBpmn(argc, argv, operands[0], operands[1]), {}};
    case Action::ImportBpmn:
        return {importBpmn(argc, argv, operands[0], operands[1]), {}};
    case Action::Edit:
        break;
    }
    // No exit code tells the caller to start the editor; the model is empty when none was named.
    return {std::nullopt, models.value(0)};
}
