// Texts placed in the markup the tool writes (SVG pictures, HTML pages).
#ifndef CHIPDB_MARKUP_H_
#define CHIPDB_MARKUP_H_

#include <string>
#include <string_view>

namespace chipdb {

// UTF-8 text for XML or HTML character data and attribute values alike:
// "&", "<", ">", '"' and "'" become references, so no text can open markup
// or leave an attribute. Control characters other than tab, line feed and
// carriage return have no form in XML 1.0, not even as references, so they
// (NUL and DEL among them) become U+FFFD.
std::string EscapeMarkup(std::string_view text);

}  // namespace chipdb

#endif  // CHIPDB_MARKUP_H_
