// Built into every program that makes PDF pages when the build runs under LeakSanitizer:
// fontconfig keeps what it parsed of its configuration files for the life of the process
// without a pointer the leak check can follow; that memory is fontconfig's, not a leak here.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
