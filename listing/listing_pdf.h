// The paper-tape listing laid out on PDF pages.
#pragma once

#include <string>

namespace tallimo {

// The bytes of a PDF document that shows the listing's lines in a monospaced font, as many
// pages as they need. Needs a running QGuiApplication (the offscreen platform serves).
std::string ListingPdf(const std::string& listing, const std::string& title);

}  // namespace tallimo
