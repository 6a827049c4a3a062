#pragma once

#include "model/model.h"

#include <memory>

// A full level as a heavy diagram has it: 256 processes, each with an ID and
// two names of about 30 characters, all labels drawn, and 256 arches.
std::unique_ptr<list> MakeFullLevel();
