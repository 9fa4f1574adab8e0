// A count of every heap allocation the bench process makes, through its replaced global operator new.
#pragma once

#include <cstddef> // the count

// Allocations since the process started; read it before and after the code that must not allocate.
std::size_t AllocationCount();
