/*
 * Ties a connection's begin, commit and rollback to one object's life; m_open tells the destructor
 * whether a rollback is still owed.
 */
#include "database/transaction.h"

#include "core/error.h"
#include "database/database.h"

namespace platform {

Transaction::Transaction(Connection &connection, Kind kind)
    : m_connection(connection)
{
    if (kind == Write)
        m_connection.BeginWriteTrans();
    else
        m_connection.BeginTrans();
}

Transaction::~Transaction()
{
    if (!m_open)
        return;
    try {
        m_connection.RollbackTrans();
    } catch (const Error &) {
    }
}

void Transaction::commit()
{
    m_connection.CommitTrans();
    // Not reached when the commit throws, so the destructor then rolls back.
    m_open = false;
}

void Transaction::rollback()
{
    // Cleared first, so that the destructor does not repeat a rollback that threw.
    m_open = false;
    m_connection.RollbackTrans();
}

} // namespace platform
