// allocation_counter.h -- the test program's malloc family (defined in frame_allocation_test.cpp; under
// AddressSanitizer its allocator hooks), counted while a test turns counting on: blocks taken and given back.
#pragma once

extern volatile bool counting_allocations;
extern volatile int allocations;   // blocks returned by malloc, calloc and realloc
extern volatile int releases;      // blocks given back through free or a moving or shrinking-to-0 realloc
