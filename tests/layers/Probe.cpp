// Compiles only where the header KELVRA_PROBE is found on the include path it is given: the tests of the
// layers compile it with a library's include path, to see which headers that library can reach.
#if !__has_include(KELVRA_PROBE)
#error the header is not found on this include path
#endif
