/*
 * Exports a model tree as level pictures and one PDF. ExportModelToFolder reserves the names from
 * ExportFileNames, has ExportModel write into the staging path and then commits. The two functions
 * must keep forming the same names from the same walk, since the commit looks for exactly those
 * files.
 */
#include "model/levelcaption.h"
#include "picture/modelexport.h"

#include "core/error.h"
#include "picture/exportfolder.h"
#include "picture/levelpicture.h"
#include "picture/vectorfiles.h"

#include <QDir>

#include <future>

namespace {

QString pdfName()
{
    return QStringLiteral("model.pdf");
}

} // namespace

QStringList ExportModel(const list &root, const QString &dir, const std::function<void(const QString &)> &written)
{
    if (!QDir().mkpath(dir))
        throw platform::Error(QStringLiteral("Cannot make the folder %1.").arg(dir));
    const QDir out(dir);
    QStringList files;
    auto done = [&](const QString &file) {
        files << file;
        if (written)
            written(file);
    };
    // One picture a level serves its three files. The page of the PDF is
    // painted while another thread writes the level's SVG and PNG.
    ModelPdf pdf(out.filePath(pdfName()));
    for (const list *level : LevelsDepthFirst(root)) {
        const QString caption = LevelCaption(*level);
        const LevelPicture picture(*level);
        const QString svg = out.filePath(caption + QStringLiteral(".svg"));
        const QString png = out.filePath(caption + QStringLiteral(".png"));
        // This future hides the list of the same name, which done still reaches by reference. The
        // task uses the loop's locals by reference too; should addPage throw, the future's
        // destructor waits for the task before they go.
        auto files = std::async(std::launch::async, [&] {
            WriteLevelSvg(*level, picture, caption, svg);
            WriteLevelPng(picture, png);
        });
        pdf.addPage(*level, picture, caption);
        // Waits for the thread and rethrows its error, so neither file is reported unless both
        // were written.
        files.get();
        done(svg);
        done(png);
    }
    // Only this puts the PDF in place, so it is reported last.
    pdf.finish();
    done(out.filePath(pdfName()));
    return files;
}

QStringList ExportFileNames(const list &root)
{
    QStringList names;
    for (const list *level : LevelsDepthFirst(root)) {
        const QString caption = LevelCaption(*level);
        names << caption + QStringLiteral(".svg") << caption + QStringLiteral(".png");
    }
    names << pdfName();
    return names;
}

FolderExport ExportModelToFolder(const list &root, const QString &dir, const QStringList &sources,
    const std::function<void(const QString &)> &placed)
{
    // Refuses a bad target before any level is painted. If a later step throws, its destructor
    // clears the staging folder.
    ExportFolder folder(dir, ExportFileNames(root), sources);
    try {
        // No callback is passed: the files are not in their final place until commit() reports
        // them.
        ExportModel(root, folder.stagingPath());
    } catch (const platform::Error &e) {
        // The user knows the file by its place in the folder.
        throw platform::Error(QString(e.message()).replace(folder.stagingPath(), QDir(dir).path()));
    }
    FolderExport result;
    result.files = folder.commit(placed);
    result.staleFiles = folder.staleFiles();
    return result;
}
