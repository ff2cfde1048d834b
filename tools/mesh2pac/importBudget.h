// The memory budget of everything the program allocates through operator new (the import
// library's scenes and buffers); see importBudget.cpp.
#pragma once

#include <cstddef>

// From now on, a block that would bring the live total above bytes is refused (std::bad_alloc).
void setAllocBudget(size_t bytes);

// Whether a block has been refused since the budget was set.
bool allocBudgetPassed();
