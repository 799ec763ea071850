#pragma once
// Values put into a URL's query or a form body.

#include <string>
#include <string_view>

// Form encoding of a query or form value: letters, digits and "-._~" stay, a blank becomes "+",
// every other byte "%XX". A keyword with "&", "#", "+", "%" or non-ASCII text can then no
// longer break the request it is put into.
std::string FormEncode(std::string_view value);
