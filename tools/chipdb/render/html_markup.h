// Markup pieces of the chip catalog site. Every text given to them is
// escaped on its way into markup; what they return is markup, ready to be
// placed as it is.
#ifndef CHIPDB_RENDER_HTML_MARKUP_H_
#define CHIPDB_RENDER_HTML_MARKUP_H_

#include <string>
#include <vector>

#include "base/json.h"

namespace chipdb {

// JSON that can stand inside a <script> element: no "<", ">" or "&" that
// could end it or open a comment, and every non-ASCII character (U+2028 and
// U+2029 among them) as an escape.
std::string ScriptJson(const Json& value);

// Percent-encoding of everything but the unreserved characters, as
// encodeURIComponent does, so a name survives in a fragment.
std::string UriEncode(const std::string& text);

// A file name for any item name: its letters and digits (at most 40), and
// a hash of the whole name that keeps names apart which differ only in
// other characters or in letter case.
std::string Slug(const std::string& name);

// A value of the answer `key` as a table cell; null, empty texts and empty
// lists are shown as such.
std::string Cell(const std::string& key, const Json& value);

std::string Joined(const std::vector<std::string>& texts, const char* separator);

// `head` and `rows` are markup already.
std::string Table(const std::vector<std::string>& head,
                  const std::vector<std::vector<std::string>>& rows, const std::string& id = "");

// ASCII letters in lower case; other bytes as they are.
std::string Lower(std::string text);

std::string Card(const std::string& label, const std::string& value);

// A facet select over the distinct values of the rows, sorted (numeric: the
// shorter first, as numbers of no leading zeros sort).
std::string Facet(const std::string& label, const std::string& attribute,
                  std::vector<std::string> values, bool multi, bool numeric);

}  // namespace chipdb

#endif  // CHIPDB_RENDER_HTML_MARKUP_H_
