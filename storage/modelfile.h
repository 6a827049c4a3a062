#pragma once

#include "platform/database.h"
#include "storage/reader.h"

#include <memory>

// A model database opened on a connection of its own and read whole. The
// caller lets it take the place of the model and connection in use only
// when this returns; any failure throws and leaves them as they were.
struct OpenedModel
{
    std::unique_ptr<platform::Connection> connection;
    LoadedModel model;
    // The file's three tables hold no row: it holds no model at all.
    bool fileEmpty = false;
};
enum class OpenMode { ReadWrite, ReadOnly };
OpenedModel OpenModel(const QString &path, OpenMode mode = OpenMode::ReadWrite);

// Makes a new model database: the three tables of a stored model, no rows.
// Refuses a path that exists; never writes over a file.
void CreateModelDatabase(const QString &path);
