// The INI syntax, read once for every consumer: IniReader splits text into
// lines and pieces and hands each section header and key line to a sink. The
// INI engine's loader stores what it is handed; the database checker keeps
// line numbers and reports what the engine passes over. Both therefore see
// exactly the same sections and keys.
//
// Syntax: lines end at LF (CR LF reads the same); a line is taken in pieces
// of at most kIniPieceLimit bytes, LF included, each piece handled as a line
// of its own; the first ";" starts a comment; blanks, tabs and LFs around the
// piece are trimmed; "[name]" (leading run of "[" and trailing run of "]"
// removed) opens or continues a section; any other line with "=" is
// "key = value" with the blanks and tabs around the first "=" removed; other
// lines are ignored. A NUL byte ends the text of its piece. No quotes,
// escapes or continuation lines.
//
// A sink provides:
//   static constexpr bool kCountsLines;  // whether `line` below is counted
//   void OnSection(char* name, size_t length, int line);
//   void OnKey(char* key, size_t key_length, const char* value, int line);
//   void OnIgnored(const char* text, size_t length, int line);
//   void OnLongLine(const char* line_start, int line);  // only with kCountsLines
//   char* CopyText(const char* text, size_t length);
// Names, keys and values are zero-terminated in the text itself (which the
// reader writes into); a value whose terminator would overwrite the start of
// the next piece is copied with CopyText instead, and the copy must live as
// long as the key does. OnIgnored gets the trimmed text of a piece that is
// neither a header nor a key line. OnLongLine is called when a piece ends
// before its line does, with the start of the piece and its line number; it
// may be called for every piece of one line, and also for a piece of exactly
// kIniPieceLimit bytes followed by its LF. Without kCountsLines every `line`
// is 0 and counting costs nothing.
#ifndef MALVIREX_CONFIG_INI_READER_H_
#define MALVIREX_CONFIG_INI_READER_H_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "config/ini_scan.h"

namespace malvirex {

// The longest piece of a line handled as one line: a read buffer of 2080
// bytes holds 2079 bytes and the terminator, and a longer line has always
// been split there, each piece parsed as a line of its own. Databases rely
// on it only in that a piece can never grow into the next line.
inline constexpr size_t kIniPieceLimit = 2079;

// Bytes after a block that the reader may read (and must find readable; their
// content does not matter).
inline constexpr size_t kIniBlockPadding = 128;

// The short-line path runs once a line; a call per line costs more than the
// code it would save.
#if defined(__GNUC__)
#define MALVIREX_INI_HOT_PATH __attribute__((always_inline)) inline
#else
#define MALVIREX_INI_HOT_PATH inline
#endif

template <class Sink>
class IniReader {
 public:
  explicit IniReader(Sink& sink) : sink_(sink) {}
  IniReader(const IniReader&) = delete;
  IniReader& operator=(const IniReader&) = delete;

  // Parses the pieces of data[0, size), which is followed by kIniBlockPadding
  // readable bytes; returns where it stopped: the end, when at_end, or else
  // the first piece whose lookahead the block does not hold. The caller
  // passes the rest again at the start of the next block.
  size_t ParseBlock(char* data, size_t size, bool at_end);

 private:
  static constexpr bool kCounts = Sink::kCountsLines;
  // A piece needs kIniPieceLimit + 1 bytes of lookahead: its LF may follow a
  // CR that does not count towards the limit.
  static constexpr size_t kLookahead = kIniPieceLimit + 1;

  // Chunks for a block of `size` bytes: one more than its bytes fill, so the
  // chunk after a line's first is always there.
  static size_t ChunkCount(size_t size) { return size / 64 + 2; }
  int Line() const {
    if constexpr (kCounts) return line_;
    return 0;
  }
  void EndLine() {
    if constexpr (kCounts) ++line_;
  }
  void ParsePiece(char* piece, size_t length, size_t equals, bool own_end);
  void ParseShortLine(char* line, unsigned text_end, uint64_t kept, uint64_t equals);

  Sink& sink_;
  std::unique_ptr<LineMasks[]> masks_;
  size_t mask_capacity_ = 0;
  int line_ = 1;
};

template <class Sink>
size_t IniReader<Sink>::ParseBlock(char* data, size_t size, bool at_end) {
  // Chunks are scanned a few kilobytes ahead of the line being parsed, so
  // that its text is still in the nearest cache when the line is taken
  // apart.
  constexpr size_t kScanAhead = 64;
  const size_t chunk_count = ChunkCount(size);
  if (chunk_count > mask_capacity_) {
    mask_capacity_ = chunk_count;
    masks_.reset(new LineMasks[mask_capacity_]);
  }
  LineMasks* masks = masks_.get();
  size_t scanned = 0;
  size_t begin = 0;
  // Before the end of the text a piece is parsed only with its whole
  // lookahead in the block; the rest waits for the next block.
  while (begin < size && (at_end || size - begin >= kLookahead)) {
    char* piece = data + begin;
    const size_t available = size - begin;
    if (available >= 64) {
      if ((begin >> 6) + 2 > scanned) {
        // A piece moves on by less than the scan's reach; should one ever
        // move further, the scan resumes at the line.
        const size_t from = std::max(scanned, begin >> 6);
        const size_t more = std::min(kScanAhead, chunk_count - from);
        ScanChunks(data + from * 64, more, masks + from);
        scanned = from + more;
      }
      const LineMasks scan = MasksAt(masks, begin);
      if (scan.newline != 0) {
        // A whole line of fewer than 64 bytes: no piece limit to apply, and
        // every byte up to its LF belongs to it.
        const auto at = static_cast<unsigned>(std::countr_zero(scan.newline));
        unsigned text_end = (at > 0 && piece[at - 1] == '\r') ? at - 1 : at;
        const uint64_t before_end = (uint64_t{1} << text_end) - 1;
        if ((scan.stop & before_end) != 0) {
          text_end = static_cast<unsigned>(std::countr_zero(scan.stop));
        }
        ParseShortLine(piece, text_end, scan.kept, scan.equals);
        EndLine();
        begin += at + 1;
        continue;
      }
    }
    const LineScan scan = ScanLine(piece, available < kLookahead ? available : kLookahead);
    size_t length;
    size_t consumed;
    bool ends_line = false;
    if (scan.newline < available && scan.newline < kLookahead) {
      const size_t at = scan.newline;
      if (at > 0 && piece[at - 1] == '\r') {
        // CR LF reads as LF: the piece limit counts the pair as one byte.
        length = at - 1;
        consumed = at + 1;
        ends_line = true;
      } else if (at < kIniPieceLimit) {
        length = at;
        consumed = at + 1;
        ends_line = true;
      } else {
        length = kIniPieceLimit;
        consumed = kIniPieceLimit;
      }
    } else {
      length = available < kIniPieceLimit ? available : kIniPieceLimit;
      consumed = length;
    }
    if constexpr (kCounts) {
      if (!ends_line && consumed < available) sink_.OnLongLine(piece, line_);
    }
    const size_t stop = scan.stop < length ? scan.stop : length;
    // The byte after the piece's text may be overwritten unless it starts
    // the next piece of a split line (the byte after the block is padding;
    // a piece cut off there is read again from the next block).
    const bool own_end = stop < length || length < consumed || consumed == available;
    ParsePiece(piece, stop, scan.equals < stop ? scan.equals : stop, own_end);
    if (ends_line) EndLine();
    begin += consumed;
  }
  return begin;
}

template <class Sink>
MALVIREX_INI_HOT_PATH void IniReader<Sink>::ParseShortLine(char* line, unsigned text_end,
                                                           uint64_t kept, uint64_t equals) {
  // ParsePiece for a line whose text ends at bit `text_end` < 64 of the
  // masks; the byte there (";", CR, LF or NUL) belongs to the line.
  const uint64_t inside = (uint64_t{1} << text_end) - 1;
  kept &= inside;
  if (kept == 0) return;
  const auto start = static_cast<unsigned>(std::countr_zero(kept));
  const unsigned end = 64u - static_cast<unsigned>(std::countl_zero(kept));
  if (line[start] == '[' && line[end - 1] == ']') {
    ParsePiece(line + start, end - start, end - start, true);
    return;
  }
  equals &= inside;
  if (equals == 0) {
    sink_.OnIgnored(line + start, end - start, Line());
    return;
  }
  const auto at = static_cast<unsigned>(std::countr_zero(equals));
  const uint64_t key_bits = kept & ((uint64_t{1} << at) - 1);
  const unsigned key_end =
      key_bits != 0 ? 64u - static_cast<unsigned>(std::countl_zero(key_bits)) : at;
  const uint64_t value_bits = kept & ~((uint64_t{2} << at) - 1);
  const unsigned value_start =
      value_bits != 0 ? static_cast<unsigned>(std::countr_zero(value_bits)) : end;
  line[key_end] = '\0';
  line[end] = '\0';
  sink_.OnKey(line + start, key_end - start, line + value_start, Line());
}

template <class Sink>
void IniReader<Sink>::ParsePiece(char* piece, size_t length, size_t equals, bool own_end) {
  // `length` already ends the text at a NUL byte (pieces are C texts to the
  // rest of the system) or at the ";" of a comment; `equals` is the first
  // "=" before that, or `length`.
  const auto is_trimmed = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
  const auto is_blank = [](char c) { return c == ' ' || c == '\t'; };
  const size_t end = length;
  size_t start = 0;
  while (start < length && is_trimmed(piece[start])) ++start;
  while (length > start && is_trimmed(piece[length - 1])) --length;
  if (start == length) return;
  char* line = piece + start;
  length -= start;

  if (line[0] == '[' && line[length - 1] == ']') {
    size_t name_begin = 0;
    while (name_begin < length && line[name_begin] == '[') ++name_begin;
    size_t name_end = length;
    while (name_end > name_begin && line[name_end - 1] == ']') --name_end;
    // The name ends at a "]" of this piece.
    line[name_end] = '\0';
    sink_.OnSection(line + name_begin, name_end - name_begin, Line());
    return;
  }

  if (equals >= end) {
    sink_.OnIgnored(line, length, Line());
    return;
  }
  // Trimming removed no "=", so the first one is still inside the line.
  size_t key_length = equals - start;
  while (key_length > 0 && is_blank(line[key_length - 1])) --key_length;
  const char* value = line + key_length;
  while (*value != '=') ++value;
  ++value;
  const char* line_end = line + length;
  while (value < line_end && is_blank(*value)) ++value;
  // The key ends at or before the "=", inside this piece, so it can be
  // terminated in place; so can the value, unless the byte after it starts
  // the next piece of a split line.
  line[key_length] = '\0';
  const size_t value_length = static_cast<size_t>(line_end - value);
  if (own_end || line + length < piece + end) {
    line[length] = '\0';
  } else {
    value = sink_.CopyText(value, value_length);
  }
  sink_.OnKey(line, key_length, value, Line());
}

}  // namespace malvirex

#endif  // MALVIREX_CONFIG_INI_READER_H_
