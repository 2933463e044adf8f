/*
 * Diverts a loaded module's calls to MessageBoxA into a recorder that writes title and text to
 * standard error and answers IDOK at once. The module's PE headers lead to its import table, where
 * the slot for that function is overwritten, so later calls through the slot reach the recorder.
 * The constant at the end applies this to the program itself during static initialisation.
 */
#include "message_box_hook.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace malvirex_test {
namespace {

// Callers reach this through the patched slot, so calling convention and parameters must match
// MessageBoxA exactly.
int WINAPI RecordMessageBox(HWND, LPCSTR text, LPCSTR title, UINT) {
  std::string record = "[";
  record += title != nullptr ? title : "";
  record += "] ";
  record += text != nullptr ? text : "";
  record += '\n';
  std::fflush(stderr);
  std::fwrite(record.data(), 1, record.size(), stderr);
  std::fflush(stderr);
  return IDOK;
}

}  // namespace

bool RecordMessageBoxesOnStderr(void* module) {
  auto* base = reinterpret_cast<BYTE*>(module != nullptr ? module : GetModuleHandleA(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return false;
  bool replaced = false;
  for (auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       library->Name != 0; ++library) {
    if (_stricmp(reinterpret_cast<const char*>(base + library->Name), "user32.dll") != 0) continue;
    // The two arrays run in step: the first keeps the imported names, the second holds the
    // addresses the loader filled in.
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* by_name =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), "MessageBoxA") != 0) continue;
      DWORD protection = 0;
      // The slot may lie in a read-only page, where the write would fault. The second call needs a
      // valid pointer for the old protection too, hence the reuse of the variable.
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &protection);
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(&RecordMessageBox);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
      replaced = true;
    }
  }
  return replaced;
}

namespace {

// Every test program of the Windows build records its own boxes from the
// start.
const bool kProgramBoxesRecorded = RecordMessageBoxesOnStderr(nullptr);

}  // namespace

}  // namespace malvirex_test
