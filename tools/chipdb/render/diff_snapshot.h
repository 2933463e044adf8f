// Everything a chip database answers, as plain values: the layout of the main
// file (series, chip item lists, modules, groups) and, per chip item, the
// report of `show` with its part numbers, properties and registers. The
// comparison of two releases reads two databases an item at a time through a
// DatabaseReader each; the site generator renders a whole Snapshot.
//
// Every text here is UTF-8, decoded from the database's code page.
#ifndef CHIPDB_DIFF_SNAPSHOT_H_
#define CHIPDB_DIFF_SNAPSHOT_H_

#include <memory>
#include <string>
#include <vector>

#include "base/digest.h"
#include "host/host_library.h"
#include "render/chip_report.h"
#include "system/text_encoding.h"

namespace chipdb {

// The files of one database. Empty companions are the files of their usual
// names beside the main file.
struct DatabaseFiles {
  std::string main;
  std::string property;  // ChipProperty.cfg
  std::string sfr;       // ChipSFR.cfg
  std::string partno;    // ChipSelectInfo.cfg
  // Without it, an include list that names a file outside the database's
  // folder (the main file's, or a companion's given here) fails the open.
  bool allow_outside_includes = false;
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

struct ItemEntry {
  std::string name;    // decoded
  std::string series;  // decoded section of the first series listing it; empty: none
  // The stretch of series it belongs to; one manager serves one stretch.
  size_t stretch;
};

// A database read a chip item at a time. The layout and the list of chip
// items are read when it opens; an item's answers are asked when they are
// wanted. A chip information manager keeps every series it has loaded, so a
// walk over the whole database hands each stretch of series (at most eight)
// to a fresh manager, Reload, which loads the main file again: what the
// reader holds stays a fraction of the database while the walk stays linear.
//
// The library keeps the chip item lists of the main file last loaded by any
// manager, process-wide, and a manager reads a series' items through them
// when it first loads the series. Two readers therefore take turns: one asks
// its items only between its own Reload (or Open) and the other's, and lets
// its manager go when its turn ends.
class DatabaseReader {
 public:
  DatabaseReader(const HostLibrary& library, const TextDecoder& decoder);
  DatabaseReader(const DatabaseReader&) = delete;
  DatabaseReader& operator=(const DatabaseReader&) = delete;
  ~DatabaseReader();

  // Loads the main file into a chip information manager of its own and
  // reads the layout; the property, register and part-number files go
  // through the library's per-path services. False with *error set when the
  // main file does not load. Missing companion files leave their answers
  // null.
  bool Open(const DatabaseFiles& files, std::string* error);

  // Snapshot::layout's form, handed over: the reader keeps a null in its
  // place.
  Json TakeLayout();
  // Every chip item that a series or a module lists, each once, in the order
  // they are first listed.
  const std::vector<ItemEntry>& items() const;
  // A fresh manager in place of the current one, its lists the library's.
  // Throws std::runtime_error when the main file no longer loads.
  void Reload();
  // Lets the manager go until the next Reload, which must come before the
  // next Answers.
  void Release();
  // ItemSnapshot::answers of items()[at].
  Json Answers(size_t at);
  // The digest of the same answers written as text, without building them
  // as a value: two items' texts are equal exactly when their answers are.
  Digest AnswerDigest(size_t at);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Loads the main file into a chip information manager of its own and asks
// everything; the property, register and part-number files go through the
// library's per-path services. False with *error set when the main file
// does not load. Missing companion files leave their answers null.
bool TakeSnapshot(const HostLibrary& library, const DatabaseFiles& files,
                  const TextDecoder& decoder, Snapshot* snapshot, std::string* error);

}  // namespace chipdb

#endif  // CHIPDB_DIFF_SNAPSHOT_H_
