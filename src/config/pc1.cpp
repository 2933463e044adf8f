#include "config/pc1.h"

namespace malvirex {

// Why the fast form works. Within one byte the cipher runs eight rounds. The
// round words depend only on the cipher key, and the key is the key table
// exclusive-or one byte q (the key text's fold, then every plain byte so far),
// so everything that depends on the round words is a function of q alone and
// sits in a 256-entry table. The chain word is the only state that the
// rounds thread through arithmetically, and each round maps it linearly
// (modulo 2^16): chain_i = x * M^(i+1) + carry_in * M^i + E_i(q), where x is
// the chain at the start of the byte, carry_in the carry the previous byte
// left (a function of the previous q) and E_i(q) the chain that round i leaves
// when x and carry_in are 0. A byte then costs eight independent multiply-adds
// instead of sixteen dependent multiplications.

namespace {

constexpr uint32_t kMul = 0x4E35;
constexpr uint32_t kCarryMul = 0x015A;
constexpr uint32_t kFreshRun = 256;

constexpr uint16_t Mul16(uint32_t a, uint32_t b) { return static_cast<uint16_t>(a * b); }

// Key word j of the key table exclusive-or q, both bytes taken as signed.
constexpr uint16_t KeyWord(uint32_t q, int j) {
  uint32_t high = kPc1KeyTable[2 * j] ^ q;
  uint32_t low = kPc1KeyTable[2 * j + 1] ^ q;
  return static_cast<uint16_t>((high << 8) + low - ((low & 0x80u) << 1));
}

// Indexed by the key byte q; row kFreshRun is all zero: no carry enters the
// first byte of a run.
struct alignas(16) Table {
  uint16_t chain[257][8];       // E_i(q)
  uint16_t carry_term[257][8];  // the carry key q leaves, times M^i, for the next byte
  uint16_t chain_mul[8];        // M^(i+1)
  uint8_t round_fold[257];      // the updated round words exclusive-or'ed, folded to a byte
};

constexpr Table MakeTable() {
  Table table{};
  uint32_t power = 1;
  uint16_t powers[9] = {};
  for (int i = 0; i < 9; ++i) {
    powers[i] = static_cast<uint16_t>(power);
    power = Mul16(power, kMul);
  }
  for (int i = 0; i < 8; ++i) table.chain_mul[i] = powers[i + 1];
  for (uint32_t q = 0; q < 256; ++q) {
    uint16_t chain = 0;
    uint16_t carry = 0;
    uint16_t round = 0;
    uint16_t round_xor = 0;
    for (int i = 0; i < 8; ++i) {
      uint16_t r = static_cast<uint16_t>((i == 0 ? 0 : round) ^ KeyWord(q, i));
      uint16_t t = Mul16(static_cast<uint16_t>(chain + i), kMul);
      uint16_t previous_carry = carry;
      carry = Mul16(r, kCarryMul);
      chain = static_cast<uint16_t>(previous_carry + t + carry);
      round = static_cast<uint16_t>(Mul16(r, kMul) + 1);
      round_xor ^= round;
      table.chain[q][i] = chain;
    }
    table.round_fold[q] = static_cast<uint8_t>(round_xor ^ (round_xor >> 8));
    for (int i = 0; i < 8; ++i) table.carry_term[q][i] = Mul16(carry, powers[i]);
  }
  return table;
}

constexpr Table kTable = MakeTable();

// Eight 16-bit lanes, one per round; both of our compilers lower these to the
// target's vector unit (or to plain code where there is none).
typedef uint16_t Lanes __attribute__((vector_size(16)));

inline Lanes LoadLanes(const uint16_t* p) {
  Lanes v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

// The folded keystream byte (low byte exclusive-or high byte of the keystream
// word) for the byte under key q, given the chain x at its start and the key
// of the previous byte; leaves the new chain in *x.
inline uint8_t KeystreamByte(uint16_t* x, uint32_t q, uint32_t previous_q) {
  uint32_t start = *x;
  // The chain is the only state carried from byte to byte in encryption; a
  // scalar multiply-add keeps that dependency short.
  *x = static_cast<uint16_t>(start * kTable.chain_mul[7] + kTable.carry_term[previous_q][7] +
                             kTable.chain[q][7]);
  Lanes chains = (Lanes{} + static_cast<uint16_t>(start)) * LoadLanes(kTable.chain_mul) +
                 LoadLanes(kTable.carry_term[previous_q]) + LoadLanes(kTable.chain[q]);
  uint64_t halves[2];
  __builtin_memcpy(halves, &chains, sizeof halves);
  uint64_t k = halves[0] ^ halves[1];
  k ^= k >> 32;
  k ^= k >> 16;
  k ^= k >> 8;
  return static_cast<uint8_t>(k ^ kTable.round_fold[q]);
}

// Decryption cannot use the form above as it stands: the key of the next byte
// is known only once this byte's plain value is, so every step of a byte lies
// on one serial chain. The chain is shortened in two ways. The lanes that do
// not depend on this byte's key, x * M^(i+1) + carry_in * M^i (called A
// below), are worked out while the previous byte is still being folded:
// A_i(n+1) = A_7(n) * M^(i+1) + D_i(q_n) with D_i(q) = E_7(q) * M^(i+1) +
// carry(q) * M^i, so only the previous lane 7 and a table row enter. And the
// lanes live in general registers, two per 64-bit word (lane 2j in the low
// half, 2j+1 in the high half), where a table load is short and the fold is a
// few shifts; a lane may carry a bit or two above its 16 bits, which the fold
// never reads. What is left per byte: load, add, fold, exclusive-or, mask.
constexpr uint64_t kLaneMask = 0x0000FFFF0000FFFFull;

struct DecryptTable {
  uint64_t chain[4][256];        // E_{2j}(q) | E_{2j+1}(q) << 32
  uint64_t next[4][256];         // D_{2j}(q) | D_{2j+1}(q) << 32
  uint64_t start_carry[4][257];  // carry(q) * M^i pairs; row kFreshRun is zero
  uint64_t chain_mul[4];         // M^(2j+1) | M^(2j+2) << 32
  uint32_t key_next[256];        // q ^ the round fold of q: q's own share of the next key
};

constexpr DecryptTable MakeDecryptTable() {
  DecryptTable table{};
  uint16_t powers[9] = {};
  uint32_t power = 1;
  for (int i = 0; i < 9; ++i) {
    powers[i] = static_cast<uint16_t>(power);
    power = Mul16(power, kMul);
  }
  auto pair = [](uint32_t low, uint32_t high) {
    return static_cast<uint64_t>(low & 0xFFFF) | static_cast<uint64_t>(high & 0xFFFF) << 32;
  };
  for (int j = 0; j < 4; ++j) table.chain_mul[j] = pair(powers[2 * j + 1], powers[2 * j + 2]);
  for (uint32_t q = 0; q < 257; ++q) {
    for (int j = 0; j < 4; ++j) {
      table.start_carry[j][q] = pair(kTable.carry_term[q][2 * j], kTable.carry_term[q][2 * j + 1]);
    }
    if (q == kFreshRun) break;
    uint16_t d[8] = {};
    for (int i = 0; i < 8; ++i) {
      // carry_term[q][i] = carry(q) * M^i
      d[i] =
          static_cast<uint16_t>(Mul16(kTable.chain[q][7], powers[i + 1]) + kTable.carry_term[q][i]);
    }
    for (int j = 0; j < 4; ++j) {
      table.chain[j][q] = pair(kTable.chain[q][2 * j], kTable.chain[q][2 * j + 1]);
      table.next[j][q] = pair(d[2 * j], d[2 * j + 1]);
    }
    table.key_next[q] = q ^ kTable.round_fold[q];
  }
  return table;
}

constexpr DecryptTable kDecryptTable = MakeDecryptTable();

// Compilers turn an exclusive-or tree into a chain, one step longer on the
// path that limits decryption; an empty asm makes the halves opaque.
inline void KeepApart(uint64_t* value) {
#if defined(__GNUC__)
  __asm__("" : "+r"(*value));
#else
  (void)value;
#endif
}

}  // namespace

uint8_t Pc1KeyTextFold(std::string_view key_text) {
  uint8_t fold = 0;
  for (char c : key_text) fold ^= static_cast<uint8_t>(c);
  return fold;
}

Pc1Run::Pc1Run(std::string_view key_text)
    : key_xor_(Pc1KeyTextFold(key_text)), previous_key_xor_(kFreshRun) {}

void Pc1Run::Encrypt(const uint8_t* source, uint8_t* destination, size_t length) {
  uint16_t chain = chain_;
  uint32_t q = key_xor_;
  uint32_t previous_q = previous_key_xor_;
  for (size_t n = 0; n < length; ++n) {
    uint8_t plain = source[n];
    destination[n] = static_cast<uint8_t>(plain ^ KeystreamByte(&chain, q, previous_q));
    previous_q = q;
    q ^= plain;
  }
  chain_ = chain;
  key_xor_ = q;
  previous_key_xor_ = previous_q;
}

void Pc1Run::Decrypt(const uint8_t* source, uint8_t* destination, size_t length) {
  if (length == 0) return;
  const DecryptTable& t = kDecryptTable;
  size_t q = key_xor_;
  size_t previous_q = previous_key_xor_;
  uint64_t x = chain_;
  uint64_t a0 = ((x * t.chain_mul[0]) & kLaneMask) + t.start_carry[0][previous_q];
  uint64_t a1 = ((x * t.chain_mul[1]) & kLaneMask) + t.start_carry[1][previous_q];
  uint64_t a2 = ((x * t.chain_mul[2]) & kLaneMask) + t.start_carry[2][previous_q];
  uint64_t a3 = ((x * t.chain_mul[3]) & kLaneMask) + t.start_carry[3][previous_q];
  uint64_t last_lanes = 0;
  for (size_t n = 0; n < length; ++n) {
    uint64_t s0 = a0 + t.chain[0][q];
    uint64_t s1 = a1 + t.chain[1][q];
    uint64_t s2 = a2 + t.chain[2][q];
    uint64_t s3 = a3 + t.chain[3][q];
    uint64_t low_pair = s0 ^ s1;
    uint64_t high_pair = s2 ^ s3;
    KeepApart(&low_pair);
    KeepApart(&high_pair);
    uint64_t fold = low_pair ^ high_pair;
    // The four bytes that fold into the keystream byte are shifted down side
    // by side rather than by halving twice, and the key terms join the
    // unshifted one while the shifts run: one step less on the chain.
    uint64_t low = fold ^ (t.key_next[q] ^ source[n]);
    uint64_t low_high = fold >> 8;
    uint64_t high = fold >> 32;
    uint64_t high_high = fold >> 40;
    KeepApart(&low);
    uint64_t low_half = low ^ low_high;
    uint64_t high_half = high ^ high_high;
    KeepApart(&low_half);
    KeepApart(&high_half);
    size_t next_q = static_cast<size_t>((low_half ^ high_half) & 0xFF);
    destination[n] = static_cast<uint8_t>(next_q ^ q);
    // The next byte's A lanes, from this byte's lane 7 before its key term.
    uint64_t a7 = (a3 >> 32) & 0xFFFF;
    a0 = ((a7 * t.chain_mul[0]) & kLaneMask) + t.next[0][q];
    a1 = ((a7 * t.chain_mul[1]) & kLaneMask) + t.next[1][q];
    a2 = ((a7 * t.chain_mul[2]) & kLaneMask) + t.next[2][q];
    a3 = ((a7 * t.chain_mul[3]) & kLaneMask) + t.next[3][q];
    last_lanes = s3;
    previous_q = q;
    q = next_q;
  }
  chain_ = static_cast<uint16_t>(last_lanes >> 32);
  key_xor_ = static_cast<uint32_t>(q);
  previous_key_xor_ = static_cast<uint32_t>(previous_q);
}

Pc1ReferenceRun::Pc1ReferenceRun(std::string_view key_text) {
  uint8_t fold = Pc1KeyTextFold(key_text);
  for (int j = 0; j < 16; ++j) key_[j] = static_cast<uint8_t>(kPc1KeyTable[j] ^ fold);
}

uint16_t Pc1ReferenceRun::Round(int i) {
  uint16_t r = rounds_[i];
  uint16_t t =
      static_cast<uint16_t>(static_cast<uint32_t>(static_cast<uint16_t>(chain_ + i)) * kMul);
  uint16_t c0 = carry_;
  carry_ = static_cast<uint16_t>(static_cast<uint32_t>(r) * kCarryMul);
  chain_ = static_cast<uint16_t>(c0 + t + carry_);
  rounds_[i] = static_cast<uint16_t>(static_cast<uint32_t>(r) * kMul + 1);
  return static_cast<uint16_t>(rounds_[i] ^ chain_);
}

uint16_t Pc1ReferenceRun::Keystream() {
  uint16_t words[8];
  for (int j = 0; j < 8; ++j) {
    int high = key_[2 * j] >= 128 ? key_[2 * j] - 256 : key_[2 * j];
    int low = key_[2 * j + 1] >= 128 ? key_[2 * j + 1] - 256 : key_[2 * j + 1];
    words[j] = static_cast<uint16_t>(256 * high + low);
  }
  rounds_[0] = words[0];
  uint16_t k = Round(0);
  for (int j = 1; j < 8; ++j) {
    rounds_[j] = static_cast<uint16_t>(rounds_[j - 1] ^ words[j]);
    k ^= Round(j);
  }
  return k;
}

uint8_t Pc1ReferenceRun::EncryptByte(uint8_t plain) {
  uint16_t k = Keystream();
  for (uint8_t& b : key_) b ^= plain;
  return static_cast<uint8_t>(plain ^ (k & 0xFF) ^ (k >> 8));
}

uint8_t Pc1ReferenceRun::DecryptByte(uint8_t cipher) {
  uint16_t k = Keystream();
  uint8_t plain = static_cast<uint8_t>(cipher ^ (k >> 8) ^ (k & 0xFF));
  for (uint8_t& b : key_) b ^= plain;
  return plain;
}

}  // namespace malvirex
