// The chip database as the IDE sees it: the shared library loaded at run time,
// its two exports, and one loaded chip information manager with the parsed
// main file beside it.
//
// Everything the query commands learn goes through these objects and the
// public interfaces, so the tool answers exactly what a host would be told.
#ifndef CHIPDB_HOST_LIBRARY_H_
#define CHIPDB_HOST_LIBRARY_H_

#include <functional>
#include <string>
#include <utility>

#include "host/global_options.h"
#include "malvirex/malvirex.h"

namespace chipdb {

// Where the shared library is looked for when no path is given, relative to
// the tool's own folder: beside the tool, then in the library folder of an
// installed tree, then where the build puts it.
std::string FindLibrary();

// The library the options name (--library), or the one FindLibrary finds.
std::string LibraryPath(const GlobalOptions& options);

// The part-number file the library itself reads, and so the IDE sees:
// ChipSelectInfo.cfg in the folder of the library the options load, or of
// `library`; empty for an empty `library`.
std::string DefaultPartNoFile(const GlobalOptions& options);
std::string DefaultPartNoFile(const std::string& library);

// Given a main file that the library would not load, what a host can tell
// about the reason; the library itself says only that it failed.
using RefusalReason = std::function<std::string(const std::string& main_file)>;

// `path` for output: relative to the current folder when it lies below it,
// as given otherwise; a path the tool found itself (not given by the user)
// is shortened to its file name when it lies elsewhere, so that no output
// shows the machine's folders unasked.
std::string DisplayPath(const std::string& path, bool given_by_user);

// A loaded libMalvirex. Unloading it destroys every object it handed out, so
// it must outlive them all.
class HostLibrary {
 public:
  HostLibrary() = default;
  HostLibrary(const HostLibrary&) = delete;
  HostLibrary& operator=(const HostLibrary&) = delete;
  ~HostLibrary();

  // False with *error set when the library cannot be loaded or lacks an
  // export.
  bool Open(const std::string& path, std::string* error);

  // A database of this library that does not load is explained with
  // `reason`; without one, the message says only that it did not load.
  void set_refusal_reason(RefusalReason reason) { refusal_reason_ = std::move(reason); }
  const RefusalReason& refusal_reason() const { return refusal_reason_; }

  // The file the library was loaded from, links resolved; empty before Open
  // or when the loader cannot tell.
  const std::string& file() const { return file_; }

  CreateServiceInstanceFn create() const { return create_; }
  GetServiceInstanceFn get() const { return get_; }
  // Service 9: owned by the library; null when the item has no object there.
  I_ItemProperty* GetItemProperty(const std::string& file, const std::string& item) const;
  // Service 10: the process-wide part-number manager.
  I_PartNoInfoMgr* GetPartNoInfoMgr() const;
  // Service 11: the register table cached for the chip item name.
  I_SFRInfo* GetSFRInfo(const std::string& file, const std::string& item) const;
  // Service 12: the parsed INI file cached for the path, or null.
  I_CUIniFile* GetIniFile(const std::string& file) const;

 private:
  void* handle_ = nullptr;
  std::string file_;
  CreateServiceInstanceFn create_ = nullptr;
  GetServiceInstanceFn get_ = nullptr;
  RefusalReason refusal_reason_;
};

// One chip information manager of its own (service 1), loaded from a main
// file, and that file as service 12 parsed it (for the walks over series,
// lists and modules that the manager has no operation for).
class ChipDatabase {
 public:
  explicit ChipDatabase(const HostLibrary& library) : library_(library) {}
  ChipDatabase(const ChipDatabase&) = delete;
  ChipDatabase& operator=(const ChipDatabase&) = delete;
  ~ChipDatabase();

  // False with *error set when the file cannot be read or does not load.
  // Without `keep_manager` the manager goes once it has loaded the file, and
  // before the file is parsed through service 12, so that the two are never
  // held at once; manager() is null then.
  bool Load(const std::string& main_file, std::string* error, bool keep_manager = true);

  I_ChipInfoMgr* manager() const { return manager_; }
  I_CUIniFile* ini() const { return ini_; }
  const std::string& main_file() const { return main_file_; }
  const HostLibrary& library() const { return library_; }

 private:
  const HostLibrary& library_;
  I_ChipInfoMgr* manager_ = nullptr;
  I_CUIniFile* ini_ = nullptr;
  std::string main_file_;
};

// Releases an observer when it goes out of scope.
class ObserverHolder {
 public:
  explicit ObserverHolder(I_ChipItemInfoObserver* observer) : observer_(observer) {}
  ObserverHolder(const ObserverHolder&) = delete;
  ObserverHolder& operator=(const ObserverHolder&) = delete;
  ~ObserverHolder() {
    if (observer_ != nullptr) observer_->Release();
  }
  I_ChipItemInfoObserver* get() const { return observer_; }

 private:
  I_ChipItemInfoObserver* observer_;
};

}  // namespace chipdb

#endif  // CHIPDB_HOST_LIBRARY_H_
