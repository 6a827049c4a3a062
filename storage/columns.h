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

// Refuse, with the element named, what a load would refuse of a model but
// for its texts: a switch of more alternatives than it accepts, an arch it
// keeps no arch between, the element or arch that takes the model past
// MaxStoredRows of its kind (count: how many there are with it).
void CheckAlternatives(const body &element, const QString &storedId);
void CheckArchKinds(const Arch &arch, const QString &firstId, const QString &secondId);
void CheckElementCount(qint64 count, const body &element, const QString &storedId);
void CheckArchCount(qint64 count, const QString &firstId, const QString &secondId);
