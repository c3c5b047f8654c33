// Sanitizer defaults shared by the fuzz targets. Freed memory waits in ASan's quarantine (256 MiB
// by default) before it is reused, which alone would reach the 256 MiB limit the targets run
// under: keep it small, so that the limit measures what an input makes the filter hold.
#pragma once

extern "C" const char *__asan_default_options() { return "quarantine_size_mb=16"; }
