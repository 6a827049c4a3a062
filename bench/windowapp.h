#pragma once

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

// The application of a benchmark that drives the main window: offscreen
// unless another platform is asked for, and the canvas the window writes
// whenever it is resized kept in a folder of the run's own.
class WindowApp
{
public:
    WindowApp(int &argc, char **argv)
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("PROCMODELER_CANVAS_BMP", m_dir.filePath(QStringLiteral("1.bmp")).toUtf8());
        m_app = std::make_unique<QApplication>(argc, argv);
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QApplication> m_app;
};
