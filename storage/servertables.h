#pragma once

#include "core/error.h"
#include "storage/modelrows.h"

#include <vector>

namespace platform {
class Connection;
class Query;
} // namespace platform

// The server could not be read (it is down, or the connection broke): its
// own words. The file, written without its tables, is all that can be kept.
class ServerTablesUnread : public platform::Error
{
public:
    using platform::Error::Error;
};

// Makes the designed tables of a model database on a server again in a
// model file, as the file's designer would have made them (int, char(n),
// varchar(n); another type under the server's own name for it) and fills
// them with the server's rows, read in one read transaction there. Runs in
// the file's open transaction, so that a failure leaves none of it; a table
// the file already holds is left as it is. Answers the designed tables the
// server does not hold. Throws ServerTablesUnread when a read of the server
// fails, platform::Error when a write into the file does.
std::vector<DesignedColumns> CopyServerTables(platform::Connection &server, const std::vector<DesignedColumns> &tables,
    platform::Connection &file, platform::Query &fileQuery);
