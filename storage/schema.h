#pragma once

#include <QString>
#include <QStringList>

#include <array>

// The three tables of a stored model, dropped and made again by every save,
// in the order the save runs them. Their column order is part of the file
// format: rows are read back by position.
inline const std::array<QString, 6> &TableStatements()
{
    static const std::array<QString, 6> statements{
        QStringLiteral("Drop Table Objects"),
        QStringLiteral("Create Table Objects(ID varchar(50),UpperName varchar(255),LowerName varchar(255),"
                       "TableName varchar(255),X integer,Y integer,Width integer,Length integer,SwitchNum integer)"),
        QStringLiteral("Drop Table Arches"),
        QStringLiteral("Create Table Arches(FirstObj_ID varchar(50),SecondObj_ID varchar(50),FirstShiftX int,"
                       "FirstShiftY int,SecondShiftX int, SecondShiftY int)"),
        QStringLiteral("Drop Table Relations"),
        QStringLiteral("Create Table Relations(FirstField varchar(255),SecondField varchar(255))"),
    };
    return statements;
}

// Whether a designed table may not take this name: the model database keeps
// it for itself (letter case aside, as the engines compare names), or the
// file engine keeps every name that begins so.
inline bool IsReservedTableName(const QString &name)
{
    static const QStringList own{QStringLiteral("Objects"), QStringLiteral("Arches"), QStringLiteral("Relations"),
        QStringLiteral("ModelRevision")};
    return own.contains(name, Qt::CaseInsensitive) || name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive);
}
