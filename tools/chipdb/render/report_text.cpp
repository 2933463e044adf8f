/*
 * Prints a report as indented lines, choosing for each member between one line and a nested block
 * by the shape of its value. PrintReport walks the members and recurses into what is too deep or
 * too large for a line; IsFlat judges the depth, FlatText builds the line and Scalar turns single
 * values into text. Whether a number appears in hexadecimal depends on the name of its key, looked
 * up afresh at each level.
 */
#include "render/report_text.h"

#include <set>

namespace chipdb {
namespace {

std::string Scalar(const Json& value, bool hex) {
  if (value.is_null()) return "-";
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "yes" : "no";
  // Numbers stored as signed go on to dump() and stay decimal even under a hexadecimal key.
  if (value.is_number_unsigned() && hex) return Hex(value.get<uint64_t>());
  return value.dump();
}

// An object may hold arrays of plain values and still be flat, while an array may hold nothing
// structured: {"a": [1, 2]} is flat, [{"a": 1}] and {"a": [[1]]} are not.
bool IsFlat(const Json& value) {
  if (value.is_array()) {
    for (const Json& v : value) {
      if (v.is_structured()) return false;
    }
    return true;
  }
  if (value.is_object()) {
    for (const auto& item : value.items()) {
      if (item.value().is_object()) return false;
      if (item.value().is_array() && !IsFlat(item.value())) return false;
    }
    return true;
  }
  return true;
}

std::string FlatText(const Json& value, bool hex) {
  std::string text;
  if (value.is_array()) {
    for (const Json& v : value) {
      if (!text.empty()) text += ", ";
      text += Scalar(v, hex);
    }
    return text.empty() ? "(none)" : text;
  }
  if (value.is_object()) {
    // Members go by their own keys, so `hex` counts only for array elements and single values;
    // {"pins": [1, 2]} gives pins=[1, 2].
    for (const auto& item : value.items()) {
      if (!text.empty()) text += "  ";
      text += item.key() + "=";
      text += item.value().is_array() ? "[" + FlatText(item.value(), IsHexKey(item.key())) + "]"
                                      : Scalar(item.value(), IsHexKey(item.key()));
    }
    return text;
  }
  return Scalar(value, hex);
}

}  // namespace

bool IsHexKey(const std::string& key) {
  // Names match exactly; an address under a key not listed here prints in decimal.
  static const std::set<std::string> kHex = {"address",
                                             "start",
                                             "end",
                                             "size",
                                             "rom_size",
                                             "image_size",
                                             "max_ext_rom_size",
                                             "test_code_size",
                                             "chip_item_id",
                                             "number3",
                                             "config_data",
                                             "stack_start",
                                             "synth_lib_size_boundary",
                                             "available_ram_shared_with_hw_engine",
                                             "ram_size",
                                             "capability",
                                             "total",
                                             "used_ram_before_user_ram",
                                             "used_ram_after_user_ram",
                                             "used_ram",
                                             "stack_used_ram",
                                             "ir_function_capability",
                                             "cap_function_capability"};
  return kHex.count(key) != 0;
}

void PrintReport(const Json& report, std::ostream& out, int indent) {
  std::string pad(static_cast<size_t>(indent) * 2, ' ');
  if (!report.is_object()) {
    out << pad << FlatText(report, false) << '\n';
    return;
  }
  for (const auto& item : report.items()) {
    const std::string& key = item.key();
    const Json& value = item.value();
    bool hex = IsHexKey(key);
    if (!value.is_structured() || (value.is_array() && IsFlat(value))) {
      out << pad << key << ": " << FlatText(value, hex) << '\n';
    } else if (value.is_object() && IsFlat(value) && value.size() <= 4) {
      // A flat object of five or more members goes on to the last branch, which gives each member
      // its own line.
      out << pad << key << ": " << FlatText(value, hex) << '\n';
    } else if (value.is_array()) {
      out << pad << key << ":" << (value.empty() ? " (none)" : "") << '\n';
      for (const Json& entry : value) {
        if (IsFlat(entry)) {
          // The limit of four members does not apply to array entries: a flat one takes a single
          // line whatever its size.
          out << pad << "  " << FlatText(entry, hex) << '\n';
        } else {
          out << pad << "  -\n";
          // Two levels deeper, so that the entry's lines stand to the right of the dash: at indent
          // 0 the dash has two spaces before it, the lines four.
          PrintReport(entry, out, indent + 2);
        }
      }
    } else {
      out << pad << key << ":" << (value.empty() ? " (none)" : "") << '\n';
      PrintReport(value, out, indent + 1);
    }
  }
}

}  // namespace chipdb
