/*
 * Defines the shared stop flag, which starts at 0 until the document sets it.
 */
#include "jobs/JobContext.h"

std::atomic<int> g_bStop{0};
