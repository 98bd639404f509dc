// The sanitizer build's leak check, for the programs that start Qt: fontconfig, under
// Qt's font database, keeps a few allocations of its own to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
