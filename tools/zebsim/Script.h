#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/zebsim/Session.h"

namespace zebsim {

// A script is a text file of steps that zebsim plays after the handshake, one
// step a line; blank lines and lines that begin with # are skipped.
//
//   text TEXT            TEXT as it stands (everything after the first blank);
//                        escapes \r \n \t \e \\ and \xHH for any byte (CP437)
//   line TEXT            TEXT, then CR LF
//   bytes HH HH ...      bytes in hex
//   bell vt ff gs so     the control codes BEL VT FF GS SO
//   cursor COL ROW       SetCursor, both counted from 0
//   dim  bright          DimText, BrightText
//   size                 ScreenSize (reply: 2 bytes)
//   poll                 DC2 (reply: 1 byte)
//   key                  DC3, waits for the user's key (reply: 1 byte)
//   print BYTE           PrintByte
//   printer-reopen       PrinterReopen
//   open SLOT NAME       OpenFile (NAME with escapes, up to 255 bytes)
//   create SLOT NAME     CreateFile
//   close SLOT           CloseFile
//   erase SLOT           EraseFile
//   status               GetStatus (reply: 1 byte)
//   read SLOT BLOCK      ReadBlock (reply: 512 bytes)
//   write SLOT BLOCK TEXT  WriteBlock of TEXT (escapes), zero-padded to 512 bytes
//   select               SelectFile, waits for the user's choice (reply: 1, path)
//   command CODE [HH ...]  DC1, any code and argument bytes in hex
//   quit                 Quit
//   wait MS              a pause
//   show                 writes the last reply at the cursor, in hex
//
// Numbers are decimal or 0x-hex; BYTE, SLOT, COL, ROW and CODE are 0 to 255,
// BLOCK 0 to 65535. A script that does not end the session with quit or so
// is followed by one key request and quit, so the user can read the last
// picture and still get out.
struct ScriptStep {
  std::string command;
  std::vector<unsigned> numbers;
  std::string bytes;  // text, name or data, escapes resolved
  int line = 0;
};

struct Script {
  std::vector<ScriptStep> steps;
  std::string error;   // why the script cannot be played; empty when it can
  int errorLine = 0;   // the line of the error; 0 for the file as a whole
};

Script ParseScript(const std::string& text);
Script LoadScript(const std::string& path);

// Plays the script; false, with a German reason in `problem`, when a reply
// did not come or zebterm stopped taking bytes.
bool PlayScript(Session& session, const Script& script, std::string& problem, std::FILE* log);

}  // namespace zebsim
