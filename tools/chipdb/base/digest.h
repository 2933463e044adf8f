// A 256-bit digest of a text: BLAKE2b with a 32-byte result, unkeyed.
// `diff` keeps one release's answers by their digests while it reads the
// other's, so that a stretch of chip items costs 32 bytes each instead of
// its whole text; a cryptographic digest makes two different answers that
// look alike beyond anyone's reach, also for a release made to hide a change.
#ifndef CHIPDB_DIGEST_H_
#define CHIPDB_DIGEST_H_

#include <array>
#include <cstdint>
#include <string_view>

namespace chipdb {

using Digest = std::array<uint8_t, 32>;

Digest TextDigest(std::string_view text);

}  // namespace chipdb

#endif  // CHIPDB_DIGEST_H_
