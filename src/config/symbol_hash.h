// Hashes of key texts: the lookup2 hash that orders a section's keys (its
// value decides the table order the host sees, so it cannot be replaced), in
// the forms the INI engine needs, and the fingerprint that lets a table skip
// most key comparisons.
#ifndef MALVIREX_CONFIG_SYMBOL_HASH_H_
#define MALVIREX_CONFIG_SYMBOL_HASH_H_

#include <cstddef>
#include <cstdint>

namespace malvirex {

// The fingerprint C_SymbolTab gives a key of `length` bytes: equal for keys
// that are equal ignoring ASCII case.
uint32_t KeyFingerprint(const char* key, size_t length);

// The jenkins lookup2 hash of the bytes of a zero-terminated text, each byte
// taken as a signed 8-bit number, with the initial value 0x12345678. A null
// text hashes as the empty text.
uint32_t SymbolHash(const char* text);
// The same over `length` bytes (NUL bytes included).
uint32_t SymbolHash(const char* text, size_t length);
// The same result, faster, for a text followed by at least 12 readable bytes
// (whatever they hold).
uint32_t SymbolHashPadded(const char* text, size_t length);
// SymbolHashPadded of `count` texts, each followed by at least 16 readable
// bytes (whatever they hold): hashes[i] for keys[i] of lengths[i]. Keys of
// any length may be mixed. Where the processor has vector registers the
// keys are hashed four at a time, one to each 32-bit lane, so that keys of
// under 64 bytes take less than half the time they take one by one.
void SymbolHashPaddedBatch(const char* const* keys, const size_t* lengths, size_t count,
                           uint32_t* hashes);

}  // namespace malvirex

#endif  // MALVIREX_CONFIG_SYMBOL_HASH_H_
