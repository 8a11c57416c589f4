/*
 * Builds a PDF in memory by numbering the given objects from 1 and recording each one's byte
 * offset. Those offsets form the xref table, and the trailer points /Root at object 1 and
 * startxref at the table.
 */
#include "testing/PdfBytes.h"

#include <cstdio>

namespace testing {

std::string pdfOfObjects(const std::vector<std::string>& objects, const std::string& trailerExtra) {
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    offsets.reserve(objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t at : offsets) {
        char entry[24];
        // Each xref entry is exactly 20 bytes: a zero-padded ten-digit offset, generation 00000,
        // "n", a space and a newline. For example, offset 9 becomes "0000000009 00000 n \n".
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", at);
        pdf += entry;
    }
    return pdf + "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R" +
           (trailerExtra.empty() ? "" : " " + trailerExtra) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

}  // namespace testing
