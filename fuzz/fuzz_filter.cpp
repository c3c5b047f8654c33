// Fuzz target: the whole filter through the entry table on an in-memory file. The input's last
// byte (and with a fault the byte before it) chooses the host mode, the file-type number and a host
// fault (see SettingsFromTail); the rest is the file. Every input runs open, section and every read
// until the picture ends or the host's budget is spent.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz/counting_host.h"
#include "reader/palette.h"
#include "vswpg/vswpg.h"

#include "fuzz/fuzz_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The working palette is shared by every stream: start each input from the default one, so
    // that an input gives the same calls whatever ran before it.
    vswpg::ResetPalette();
    vswpgfuzz::Settings settings;
    const size_t fileSize = vswpgfuzz::SettingsFromTail(data, size, settings);
    const std::vector<uint8_t> file(data, data + fileSize);
    const vswpgfuzz::Outcome out = vswpgfuzz::Drive(vswpgfuzz::LinkedRtns(), file, settings);
    // VSWPG_FUZZ_VERBOSE=1 describes each run, for looking into a finding.
    static const bool verbose = std::getenv("VSWPG_FUZZ_VERBOSE") != nullptr;
    if (verbose) {
        std::fprintf(stderr,
                     "mode %d type %d faults r%u s%u m%u: open %d section %d kind %d gaveUp %d "
                     "ended %d budget %d hostError %d reads %u outputs %u units %llu breaks %u lines %u "
                     "lineBytes %llu draws %u payloadBytes %llu saves %u hash %016llx\n",
                     static_cast<int>(settings.mode), settings.fileType,
                     settings.faults.failReadFrom, settings.faults.failSeekFrom,
                     settings.faults.maxReadBytes, out.openResult, out.sectionResult,
                     out.sectionKind, out.gaveUp, out.ended, out.budgetSpent, out.hostError,
                     out.readCalls, out.outputCalls, static_cast<unsigned long long>(out.units), out.breaks, out.scanLines,
                     static_cast<unsigned long long>(out.scanLineBytes), out.drawCalls,
                     static_cast<unsigned long long>(out.payloadBytes), out.saves,
                     static_cast<unsigned long long>(out.hash));
    }
    return 0;
}
