// allocation_counter.h -- the test program's malloc family (defined in frame_allocation_test.cpp), counted
// while a test turns counting on: the blocks taken, and the blocks given back.
#pragma once

extern volatile bool counting_allocations;
extern volatile int allocations;   // blocks returned by malloc, calloc and realloc
extern volatile int releases;      // blocks given back through free or a moving or shrinking-to-0 realloc
