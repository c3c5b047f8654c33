#include "convert/pdf/pdf_file.h"

#include <cstdio>

namespace vswpgconv {

std::string PdfFileEnd(const std::vector<uint64_t> &offsets, uint32_t root, uint64_t xref) {
    const std::string count = std::to_string(offsets.empty() ? 1 : offsets.size());
    std::string table = "xref\n0 " + count + "\n0000000000 65535 f \n";
    // Each entry exactly 20 bytes, as readers seek to an object by its number.
    char entry[32];
    for (size_t n = 1; n < offsets.size(); ++n) {
        std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(offsets[n]));
        table += entry;
    }
    return table + "trailer\n<< /Size " + count + " /Root " + std::to_string(root) + " 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
}

}  // namespace vswpgconv
