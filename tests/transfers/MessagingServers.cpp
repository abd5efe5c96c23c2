// The test servers of tests/messaging for this suite. Its file reader is the one the program start
// support (tests/shell) already defines with the same meaning, so the messaging copy is compiled
// here under another name.
#define readFile messagingReadFile
#include "messaging/ServerProcess.cpp"
#undef readFile
