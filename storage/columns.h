#pragma once

#include "model/model.h"

#include <QString>

// Column widths of the stored model, held as the classic engine holds them.
constexpr int StoredIDWidth = 50;
constexpr int NameWidth = 255;

// Refuses, with the element named, an element whose stored ID, names, table
// name or foreign-key texts would not fit their columns.
void CheckColumnSizes(const body &element, const QString &storedId);
