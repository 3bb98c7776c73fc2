#pragma once

#include "Business.h"

#include <string>

namespace halvio::demo {

// The quote a business page offers for download: a one-page PDF.
class QuoteDocument {
public:
    static std::string pdf(const Business& business);
};

} // namespace halvio::demo
