/*
 * Keeps an ordered list of texts, each in its own heap-allocated element that also carries an
 * identifier and a pointer back to the list. The element list strings_ supplies the order, cursor
 * and identifiers but does not free elements, so the code here deletes them itself. Texts are
 * copied on entry by NewElement, and a pointer handed out dies with its element. The sorts share
 * SortWith, which reorders the element pointers and can then drop duplicates.
 */
#include "common/cu_string_list.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "os/text.h"

namespace malvirex {

namespace {

using Element = C_CUStringList::_String;

// Decimal notation only: strtod alone would also read hexadecimal ("0x10")
// and "inf"/"nan", which sort as texts that are no number.
double NumberOf(const std::string& text) {
  // " +12ab" gives 12, ".5" gives 0.5, "-0x10" and "abc" give 0. Keeping "nan" out matters for
  // sorting too, as a NaN would break the strict weak ordering std::stable_sort requires.
  size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0) ++at;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  const bool digit_first = at < text.size() && text[at] >= '0' && text[at] <= '9';
  const bool point_first =
      at + 1 < text.size() && text[at] == '.' && text[at + 1] >= '0' && text[at + 1] <= '9';
  if (!digit_first && !point_first) return 0.0;
  if (text[at] == '0' && at + 1 < text.size() && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
    return 0.0;  // the decimal reading stops at the x
  }
  return std::strtod(text.c_str(), nullptr);
}

// The suffix starts at the last separator and includes it: "a.b.c" split at '.' gives ".c", and a
// text without one counts whole. The view refers to text, which must outlive it.
std::string_view SuffixOf(const std::string& text, char separator) {
  const size_t at = text.rfind(separator);
  if (at == std::string::npos) return text;
  return std::string_view(text).substr(at);
}

}  // namespace

C_CUStringList::C_CUStringList(const C_CUStringList& other) : I_CUStringList() {
  for (const _String* element : other.strings_) strings_.Add(NewElement(element->text.c_str()));
}

C_CUStringList& C_CUStringList::operator=(const C_CUStringList& other) {
  // Without this check RemoveAll would free the very elements about to be copied.
  if (this == &other) return *this;
  RemoveAll();
  for (const _String* element : other.strings_) strings_.Add(NewElement(element->text.c_str()));
  return *this;
}

C_CUStringList::~C_CUStringList() { RemoveAll(); }

int32_t C_CUStringList::GetCount() { return strings_.Count(); }
void C_CUStringList::Reset() { strings_.Reset(); }
void C_CUStringList::ResetToEnd() { strings_.ResetToEnd(); }

const char* C_CUStringList::GetNext() {
  const _String* element = strings_.GetNextItem();
  return element != nullptr ? element->text.c_str() : nullptr;
}

// At the end GetNext leaves the cursor on the last item, so after walking three items GetPrev
// returns the second; after ResetToEnd it returns the third.
const char* C_CUStringList::GetPrev() {
  const _String* element = strings_.GetPrevItem();
  return element != nullptr ? element->text.c_str() : nullptr;
}

const char* C_CUStringList::GetAt(int32_t index) { return StringAt(index); }
const char* C_CUStringList::GetString(int32_t index) { return StringAt(index); }

const char* C_CUStringList::StringAt(int32_t index) const {
  const _String* element = strings_.GetItemAt(index);
  return element != nullptr ? element->text.c_str() : nullptr;
}

uint32_t C_CUStringList::IdAt(int32_t index) const {
  const _String* element = strings_.GetItemAt(index);
  return element != nullptr ? element->GetId() : 0;
}

C_CUStringList::_String* C_CUStringList::NewElement(const char* text) {
  auto* element = new _String;
  element->text = text != nullptr ? text : "";
  element->owner = this;
  return element;
}

int32_t C_CUStringList::Add(const char* text) {
  strings_.Add(NewElement(text));
  return 1;
}

void C_CUStringList::Append(I_CUStringList* other) {
  if (other == nullptr) return;
  if (other == this) {
    // Walking our own cursor while adding would never reach the end.
    const int32_t count = Count();
    for (int32_t i = 0; i < count; ++i) strings_.Add(NewElement(StringAt(i)));
    // Leave the cursor on the last element, where a full walk through GetNext would have ended.
    strings_.Reset();
    while (strings_.GetNextItem() != nullptr) {
    }
    return;
  }
  other->Reset();
  for (const char* text = other->GetNext(); text != nullptr; text = other->GetNext()) Add(text);
}

void C_CUStringList::RemoveAll() {
  // The element list does not own the elements: free them here, then let it
  // empty itself and restart its identifiers.
  for (_String* element : strings_) delete element;
  strings_.RemoveAll();
}

int32_t C_CUStringList::RemoveAt(int32_t index) {
  _String* element = strings_.DetachAt(index);
  if (element == nullptr) return 0;
  // DetachAt has already given the identifier back, so the next element added takes it: after
  // removing identifier 2 from 1, 2, 3, a new last element gets 2.
  delete element;
  return 1;
}

int32_t C_CUStringList::Find(const char* text, int32_t case_sensitive) const {
  if (text == nullptr) return -1;
  const std::string_view wanted(text);
  const int32_t count = Count();
  for (int32_t i = 0; i < count; ++i) {
    const std::string& candidate = strings_.GetItemAt(i)->text;
    const bool equal =
        case_sensitive != 0 ? candidate == wanted : malvirex::EqualsNoCase(candidate, wanted);
    if (equal) return i;
  }
  return -1;
}

int32_t C_CUStringList::InsertAt(int32_t index, const char* text) {
  _String* element = NewElement(text);
  if (strings_.InsertAt(index, element) == 0) {
    delete element;
    return 0;
  }
  return 1;
}

template <typename Less>
void C_CUStringList::SortWith(Less less, int32_t ascending, int32_t remove_duplicates) {
  // Only pointers move, so identifiers travel with their texts while the cursor keeps its index
  // and may end up on another text.
  std::vector<_String*>& items = strings_.ItemArray();
  if (ascending != 0) {
    std::stable_sort(items.begin(), items.end(), [&less](const _String* a, const _String* b) {
      return less(a->text, b->text);
    });
  } else {
    // Swapping the arguments, rather than reversing the result, keeps equal elements in their
    // earlier order here too.
    std::stable_sort(items.begin(), items.end(), [&less](const _String* a, const _String* b) {
      return less(b->text, a->text);
    });
  }
  if (remove_duplicates != 0) RemoveDuplicatesNoCase();
}

// Compares with all later elements, not just the neighbour, because sorting by number or suffix
// can leave equal texts apart. The first of each group stays.
void C_CUStringList::RemoveDuplicatesNoCase() {
  for (int32_t i = 0; i < Count(); ++i) {
    const std::string first = StringAt(i);
    for (int32_t j = i + 1; j < Count();) {
      if (malvirex::EqualsNoCase(first, StringAt(j))) {
        // j stays put, as the following element has just moved into this index.
        RemoveAt(j);
      } else {
        ++j;
      }
    }
  }
}

void C_CUStringList::SortByText(int32_t ascending, int32_t remove_duplicates) {
  SortWith(
      [](const std::string& a, const std::string& b) { return malvirex::CompareBytes(a, b) < 0; },
      ascending, remove_duplicates);
}

void C_CUStringList::SortByTextNoCase(int32_t ascending, int32_t remove_duplicates) {
  SortWith(
      [](const std::string& a, const std::string& b) { return malvirex::CompareNoCase(a, b) < 0; },
      ascending, remove_duplicates);
}

void C_CUStringList::SortByNumber(int32_t ascending, int32_t remove_duplicates) {
  // Texts that are no number count as 0: "10", "abc", "-5" sort ascending to "-5", "abc", "10".
  SortWith([](const std::string& a, const std::string& b) { return NumberOf(a) < NumberOf(b); },
           ascending, remove_duplicates);
}

void C_CUStringList::SortBySuffix(char separator, int32_t ascending, int32_t remove_duplicates) {
  separator_ = separator;
  // Equal suffixes keep their earlier order, so sorting by text first orders the texts within each
  // suffix.
  SortWith(
      [separator](const std::string& a, const std::string& b) {
        return malvirex::CompareBytes(SuffixOf(a, separator), SuffixOf(b, separator)) < 0;
      },
      ascending, remove_duplicates);
}

void C_CUStringList::SortBySuffixNoCase(char separator, int32_t ascending,
                                        int32_t remove_duplicates) {
  separator_ = separator;
  SortWith(
      [separator](const std::string& a, const std::string& b) {
        // Only the comparison ignores case; the separator itself must match exactly, so 'X' does
        // not split at 'x'.
        return malvirex::CompareNoCase(SuffixOf(a, separator), SuffixOf(b, separator)) < 0;
      },
      ascending, remove_duplicates);
}

}  // namespace malvirex
