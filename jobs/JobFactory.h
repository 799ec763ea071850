#pragma once
// The job classes by type number.

#include <memory>

class CJobThread;

// A new, not yet started job of the given type (1 to 11); null for any other number or a
// type whose class does not exist.
std::unique_ptr<CJobThread> CreateJob(int type);
