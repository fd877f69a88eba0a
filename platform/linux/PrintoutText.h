#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace platform::linux_host {

// What a ZEB68 printout says, for a printer that reads UTF-8 text instead of
// the bytes of a 1980s dot-matrix printer: CP437 characters become UTF-8, each
// line ends with '\n', a page break is '\f' right after a line's end, and the
// printer's control codes, which would print as garbage, are dropped.
//
// Line ends: CR LF, a lone CR and a lone LF end one line each; VT ends one
// too (a printer without vertical tabs set feeds a line). FF ends the line
// and the page. HT becomes blanks up to the next multiple of 8 columns, so
// the columns stay where the printer would have put them. Other C0 codes and
// DEL are printer modes or nothing (NUL, BEL, BS, SO, SI, DC1-DC4, CAN, ...)
// and are dropped; 0x80-0xFF are CP437 characters.
//
// ESC starts a sequence of the ESC/P family (FX, LQ and ESC/P2 printers),
// dropped with its argument bytes. By the byte after ESC, what follows:
//   one byte:    - W x ! 3 A J j Q l N S R t p k w U a r + SP q / s i I % m h EM
//                and C n (C NUL n: two)
//   two bytes:   c $ \ e f ?
//   three bytes: X m nL nH;  : NUL n m
//   graphics:    K L Y Z nL nH, then nL + 256 nH bytes;
//                * m nL nH, then as many columns of 1 byte (m below 32),
//                3 bytes (m 32-63) or 6 bytes (m 64 and up);
//                ^ m nL nH, then columns of 2 bytes;
//                . c v h m nL nH, then m rows of nL + 256 nH dots, one bit
//                each, stored (c 0) or run-length coded (c 1)
//   extended:    ( c nL nH, then nL + 256 nH bytes
//   characters:  & NUL n m, then 12 bytes for each character n..m (the
//                9-pin form: an attribute byte and 11 columns)
//   tab lists:   B (up to 16 stops), D (up to 32), b m (up to 16), each to
//                a NUL or the most stops there can be
//   nothing:     @ E F 4 5 G H M P g O T 0 1 2 6 7 8 9 < = > # SO SI and
//                every byte the table does not name
// A sequence cut by the job's end is dropped, and the next job starts clean.
//
// Streaming: bytes come in chunks of any size, and nothing of a line is held
// back, so a job of any length takes constant memory.
class PrintoutText {
 public:
  // Appends the UTF-8 text of these bytes to out.
  void Add(std::span<const std::uint8_t> bytes, std::string& out);
  // Ends the job: ends a line that has text and forgets any cut sequence.
  void End(std::string& out);

 private:
  enum class State : std::uint8_t {
    Text,
    Escape,         // after ESC: the command byte
    Arguments,      // the command's fixed argument bytes
    Skip,           // data bytes to drop
    List,           // tab stops up to a NUL
    RasterCounter,  // ESC . with run-length coding: a counter byte
    RasterRepeat,   // the byte a counter repeats
    RasterLiteral,  // the bytes a counter takes as they are
  };

  void Escape(std::uint8_t command);
  void Arguments();
  void RasterCounter(std::uint8_t counter);
  void EndLine(std::string& out);

  State state_ = State::Text;
  bool afterCr_ = false;    // a CR ended the line: an LF next belongs to it
  unsigned column_ = 0;     // characters on the line so far
  std::uint64_t skip_ = 0;  // bytes to drop (Skip, RasterLiteral), list entries left (List)
  std::uint64_t raster_ = 0;  // bytes a run-length coded raster still decodes to
  std::uint8_t command_ = 0;
  std::uint8_t wanted_ = 0;  // argument bytes the command takes
  std::uint8_t seen_ = 0;    // argument bytes so far
  std::uint8_t arguments_[6] = {};
};

}  // namespace platform::linux_host
