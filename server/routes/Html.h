#pragma once
// Text that goes into an HTML page or attribute: & < > " ' become entities, so
// nothing a player typed can open a tag or leave an attribute.
#include <string>
#include <string_view>

namespace bv::service {

std::string EscapeHtml(std::string_view text);

}  // namespace bv::service
