#pragma once

#include "storage/modelrows.h"

#include <vector>

namespace platform {
class Connection;
class Query;
} // namespace platform

// Makes the designed tables of a model database on a server again in a
// model file, as the file's designer would have made them (int, char(n),
// varchar(n); another type under the server's own name for it) and fills
// them with the server's rows, read in one read transaction there. Runs in
// the file's open transaction, so that a failure leaves none of it; a table
// the file already holds is left as it is. Answers the designed tables the
// server does not hold.
std::vector<DesignedColumns> CopyServerTables(platform::Connection &server, const std::vector<DesignedColumns> &tables,
    platform::Connection &file, platform::Query &fileQuery);
