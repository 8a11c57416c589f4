#pragma once
// Hand-made PDF files for tests: the bodies of objects 1, 2, ... in order, with the cross-reference
// table and the trailer that find them. Object 1 is the catalog.
//
//     testing::pdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages ... >>", ...});
#include <string>
#include <vector>

namespace testing {

// `trailerExtra` is added to the trailer's dictionary after /Size and /Root (an /Encrypt entry).
std::string pdfOfObjects(const std::vector<std::string>& objects, const std::string& trailerExtra = {});

}  // namespace testing
