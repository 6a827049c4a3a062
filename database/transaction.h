#pragma once

namespace platform {

class Connection;

// One transaction of a connection: begun when made, committed only by
// commit(), rolled back when it ends otherwise, so that no error on the way
// can leave it open. A rollback that fails as the transaction ends on an
// error is passed over: the error that ended it says more.
class Transaction
{
public:
    enum Kind {
        Read,
        // Holds the write lock from its start: other writers wait (up to the
        // busy timeout) until it ends.
        Write
    };

    explicit Transaction(Connection &connection, Kind kind = Read);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();
    // Ends a read that has nothing to commit, so its read lock ends now;
    // unlike the end on an error, a failure here is reported.
    void rollback();

private:
    Connection &m_connection;
    bool m_open = true;
};

} // namespace platform
