#pragma once

#include "database/database.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QtTest>

#include <vector>

// The one row a selection gives, streamed straight from the engine, must
// be what Qt's driver reads on the same connection: each value of the
// same type, NULL alike and equal.
inline void CompareStreamedWithQt(platform::Connection &c, const QString &select, int columns)
{
    platform::Query q(c);
    q.SQL = QStringList{select};
    std::vector<platform::Query::Row> streamed;
    q.Stream([&](const platform::Query::Row &row) { streamed.push_back(row); });

    QSqlQuery qt(QSqlDatabase::database(c.sqlName(), false));
    qt.setForwardOnly(true);
    QVERIFY(qt.exec(select));
    QVERIFY(qt.next());
    QCOMPARE(streamed.size(), size_t(1));
    QCOMPARE(q.FieldCount(), columns);
    for (int i = 0; i < columns; ++i) {
        const QVariant &ours = streamed[0][size_t(i)];
        const QVariant theirs = qt.value(i);
        QCOMPARE(ours.metaType(), theirs.metaType());
        QCOMPARE(ours.isNull(), theirs.isNull());
        QCOMPARE(ours, theirs);
    }
}
