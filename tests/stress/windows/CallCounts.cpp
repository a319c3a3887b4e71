#include "tests/stress/CallCounts.h"

namespace virela::test {

// A program cannot replace the functions that a DLL imports just by defining its own.
bool callsAreCounted() { return false; }
CallCounts callsOfThisThread() { return {}; }

}  // namespace virela::test
