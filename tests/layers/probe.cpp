// One include, named by the build: whether it compiles for a library is
// what the layer probes check.
#include PROBE_HEADER
