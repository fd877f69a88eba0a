#pragma once

#include <string>

namespace zebsim {

// Where the demo's drive C and printer are on this host. The demo writes a
// file and prints, so unless the user named places of their own it gets
// fresh ones: their own directory is never written to by a demo.
struct DemoPlaces {
  std::string driveC;         // the host directory of drive C
  bool driveIsOwn = false;    // made for the demo, with sample files, removed after it
  std::string printer;        // ZEBTERM_LPT1 as zebterm gets it
  bool printerIsOwn = false;  // a file in a directory made for the demo, kept when printed on
};

// Makes the places the user has not set (ZEBTERM_DRIVE_C, ZEBTERM_LPT1; an
// empty value counts as unset, as zebterm takes it) and puts them into the
// environment that zebterm inherits. What it made goes when the object goes,
// except a printout.
class DemoSetup {
 public:
  DemoSetup() = default;
  ~DemoSetup();
  DemoSetup(const DemoSetup&) = delete;
  DemoSetup& operator=(const DemoSetup&) = delete;

  // False with a German reason when a place cannot be made.
  bool Prepare(std::string& problem);
  const DemoPlaces& Places() const { return places_; }

  // After the session: removes what it made, keeps a printer file that holds
  // something, and returns the lines for standard output that say where it is
  // (empty when there is nothing to tell).
  std::string Finish();

 private:
  void RemoveDrive();

  DemoPlaces places_;
  std::string printerDirectory_;  // the directory made for the printer file
  bool finished_ = false;
};

}  // namespace zebsim
