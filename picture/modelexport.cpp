#include "picture/modelexport.h"

#include "picture/levelpicture.h"
#include "picture/vectorfiles.h"
#include "platform/error.h"

#include <QDir>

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
    const QList<const list *> levels = LevelsDepthFirst(root);
    for (const list *level : levels) {
        const QString caption = LevelCaption(*level);
        const QString svg = out.filePath(caption + QStringLiteral(".svg"));
        WriteLevelSvg(*level, caption, svg);
        done(svg);
        const QString png = out.filePath(caption + QStringLiteral(".png"));
        WriteLevelPng(*level, png);
        done(png);
    }
    const QString pdf = out.filePath(QStringLiteral("model.pdf"));
    WriteModelPdf(levels, pdf);
    done(pdf);
    return files;
}
