/*
 * Builds the PDF by hand in one string: header, five numbered objects, cross-reference table,
 * trailer. Readers find objects by byte offset, so each offset is noted just before its object is
 * appended.
 */
#include "QuoteDocument.h"

#include <cstdio>
#include <vector>

namespace halvio::demo {

std::string QuoteDocument::pdf(const Business& business) {
    // PDF string literals: only printable ASCII, without the characters that need escaping.
    std::string name;
    for (const char c : business.name)
        name += (c >= 32 && c < 127 && c != '(' && c != ')' && c != '\\') ? c : '?';
    const std::string text =
        "BT /F1 20 Tf 72 720 Td (Quote from " + name +
        ") Tj 0 -32 Td /F1 13 Tf (Boiler service 180.00   Materials 42.50   Total 222.50) Tj ET";
    // Position gives the object number, starting at 1; references such as "4 0 R" depend on this
    // order.
    const std::vector<std::string> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 "
        "R >> >> >>",
        "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t table = out.size();
    // The count is one higher than the objects because entry 0 heads the free list.
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char line[24];
        // Each entry must be exactly 20 bytes, hence the space before the newline; the first
        // object gives 0000000009.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(table) + "\n%%EOF\n";
    return out;
}

} // namespace halvio::demo
