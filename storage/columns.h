#pragma once

#include "core/error.h"
#include "model/model.h"

#include <QString>

// A text too long for its column, told as a save tells it; fact() is the
// text alone, for those who tell of another write.
class ColumnSizeError : public platform::Error
{
public:
    ColumnSizeError(const QString &fact, const QString &message) : platform::Error(message), m_fact(fact) { }
    const QString &fact() const noexcept { return m_fact; }

private:
    QString m_fact;
};

// Refuses, with the element named, an element whose stored ID, names, table
// name or foreign-key texts would not fit their columns.
void CheckColumnSizes(const body &element, const QString &storedId);
