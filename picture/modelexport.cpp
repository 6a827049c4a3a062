#include "model/levelcaption.h"
#include "picture/modelexport.h"

#include "picture/levelpicture.h"
#include "picture/vectorfiles.h"
#include "platform/error.h"

#include <QDir>

#include <future>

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
    ModelPdf pdf(out.filePath(QStringLiteral("model.pdf")));
    for (const list *level : LevelsDepthFirst(root)) {
        const QString caption = LevelCaption(*level);
        const LevelPicture picture(*level);
        const QString svg = out.filePath(caption + QStringLiteral(".svg"));
        const QString png = out.filePath(caption + QStringLiteral(".png"));
        auto files = std::async(std::launch::async, [&] {
            WriteLevelSvg(*level, picture, caption, svg);
            WriteLevelPng(picture, png);
        });
        pdf.addPage(*level, picture, caption);
        files.get();
        done(svg);
        done(png);
    }
    pdf.finish();
    done(out.filePath(QStringLiteral("model.pdf")));
    return files;
}
