// Everything a chip database answers, taken at once into plain values: the
// layout of the main file (series, chip item lists, modules, groups) and, per
// chip item, the report of `show` with its part numbers, properties and
// registers. The site generator renders a snapshot; the comparison of two
// releases compares two.
//
// Every text in a snapshot is UTF-8, decoded from the database's code page.
#ifndef CHIPDB_DIFF_SNAPSHOT_H_
#define CHIPDB_DIFF_SNAPSHOT_H_

#include <string>
#include <vector>

#include "chip_report.h"
#include "host_library.h"
#include "text_encoding.h"

namespace chipdb {

// The files of one database. Empty companions are the files of their usual
// names beside the main file.
struct DatabaseFiles {
  std::string main;
  std::string property;  // ChipProperty.cfg
  std::string sfr;       // ChipSFR.cfg
  std::string partno;    // ChipSelectInfo.cfg
};

struct ItemSnapshot {
  std::string name;    // decoded
  std::string series;  // decoded section of the first series listing it; empty: none
  // ChipItemReport(...) plus "part_numbers", "properties" and "registers";
  // {"chip_item", "loaded": false} for an item that the manager cannot give.
  Json answers;
};

struct Snapshot {
  // {"series": [...], "chip_item_lists": [...], "modules": [...],
  //  "interchange_groups": [...], "part_number_groups": [...]}
  Json layout;
  // Every chip item that a series or a module lists, each once, in the order
  // they are first listed.
  std::vector<ItemSnapshot> items;
};

// Loads the main file into a chip information manager of its own and asks
// everything; the property, register and part-number files go through the
// library's per-path services. False with *error set when the main file
// does not load. Missing companion files leave their answers null.
bool TakeSnapshot(const HostLibrary& library, const DatabaseFiles& files,
                  const TextDecoder& decoder, Snapshot* snapshot, std::string* error);

}  // namespace chipdb

#endif  // CHIPDB_DIFF_SNAPSHOT_H_
