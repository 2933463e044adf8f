// Markup pieces of the chip catalog site: tables, cards, facets, slugs and
// JSON for scripts.
#include "render/html_markup.h"

#include <algorithm>
#include <cstdio>

#include "base/markup.h"
#include "render/diff_compare.h"

namespace chipdb {
namespace {

// The 32-bit FNV-1a hash: xor the byte in first, then multiply. Unsigned overflow wraps, which the
// algorithm relies on. File names and anchors contain the result, so changing it renames pages.
uint32_t Fnv1a(const std::string& text) {
  uint32_t hash = 2166136261u;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 16777619u;
  }
  return hash;
}

// A shown value without the quotes that the text comparison puts on texts.
std::string Plain(const std::string& key, const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  // Nested lists get parentheses, the outer one none: [[2,3],[4,5]] becomes "(2, 3), (4, 5)".
  if (value.is_array()) {
    std::string text;
    for (const Json& entry : value) {
      text += (text.empty() ? "" : ", ") +
              (entry.is_array() ? "(" + Plain(key, entry) + ")" : Plain(key, entry));
    }
    return text;
  }
  return DisplayValue(key, value);
}

}  // namespace

std::string ScriptJson(const Json& value) {
  // Compact and ASCII only. The replace handler puts U+FFFD in place of invalid UTF-8, where the
  // default handler would throw.
  std::string text = value.dump(-1, ' ', true, Json::error_handler_t::replace);
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '<':
        out += "\\u003c";
        break;
      case '>':
        out += "\\u003e";
        break;
      case '&':
        out += "\\u0026";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Works on bytes, so a two-byte UTF-8 letter gives two escapes. An apostrophe becomes %27, which
// decodeURIComponent turns back as well.
std::string UriEncode(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '!' || c == '~' || c == '*' || c == '(' || c == ')') {
      out += static_cast<char>(c);
    } else {
      // Exactly a percent sign, two digits and the terminator; the unsigned loop variable keeps
      // the value within two digits.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string Slug(const std::string& name) {
  std::string slug;
  for (char c : name) {
    // Counts bytes, so with the hyphen and eight hash digits a slug has at most 49 characters.
    if (slug.size() >= 40) break;
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    slug += plain ? c : '_';
  }
  char hash[16];
  std::snprintf(hash, sizeof hash, "-%08x", Fnv1a(name));
  return slug + hash;
}

// Returns markup. The placeholders for null, empty text and empty list are told apart, and
// anything else is escaped here, so callers must not escape it again.
std::string Cell(const std::string& key, const Json& value) {
  if (value.is_null()) return "<span class=\"none\">\u2013</span>";
  if (value.is_string() && value.get<std::string>().empty()) {
    return "<span class=\"none\">(empty)</span>";
  }
  if (value.is_array() && value.empty()) return "<span class=\"none\">(none)</span>";
  return EscapeMarkup(Plain(key, value));
}

// Nothing is escaped. The separator is added once the result has text, so leading empty texts
// leave none behind.
std::string Joined(const std::vector<std::string>& texts, const char* separator) {
  std::string joined;
  for (const std::string& text : texts) joined += (joined.empty() ? "" : separator) + text;
  return joined;
}

// Short rows are not padded, so each row must bring as many cells as the head. An empty id leaves
// the attribute out.
std::string Table(const std::vector<std::string>& head,
                  const std::vector<std::vector<std::string>>& rows, const std::string& id) {
  std::string html = "<table" + (id.empty() ? "" : " id=\"" + id + "\"") + "><thead><tr>";
  for (const std::string& cell : head) html += "<th>" + cell + "</th>";
  html += "</tr></thead><tbody>";
  for (const auto& row : rows) {
    html += "<tr>";
    for (const std::string& cell : row) html += "<td>" + cell + "</td>";
    html += "</tr>";
  }
  return html + "</tbody></table>\n";
}

std::string Lower(std::string text) {
  // tolower is undefined for negative values, hence the unsigned char.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Card(const std::string& label, const std::string& value) {
  return "<div class=\"card\"><div class=\"label\">" + EscapeMarkup(label) +
         "</div><div class=\"value\">" + EscapeMarkup(value) + "</div></div>";
}

// `attribute` goes in unescaped and must match the rows' data-<attribute> name. The first option's
// empty value is what the script takes as no restriction.
std::string Facet(const std::string& label, const std::string& attribute,
                  std::vector<std::string> values, bool multi, bool numeric) {
  // Numeric puts "8" before "16" by length, where plain text order would reverse them. Sorting
  // also brings equal values together, which unique needs.
  std::sort(values.begin(), values.end(), [numeric](const std::string& x, const std::string& y) {
    if (numeric && x.size() != y.size()) return x.size() < y.size();
    return x < y;
  });
  values.erase(std::unique(values.begin(), values.end()), values.end());
  std::string html = "<label>" + EscapeMarkup(label) + "<select data-facet=\"" + attribute + "\"" +
                     (multi ? " data-multi" : "") + "><option value=\"\">any</option>";
  for (const std::string& value : values) {
    html += "<option value=\"" + EscapeMarkup(value) + "\">" + EscapeMarkup(value) + "</option>";
  }
  return html + "</select></label>\n";
}

}  // namespace chipdb
