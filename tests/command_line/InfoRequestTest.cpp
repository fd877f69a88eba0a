/*
 * Checks which command lines count as a question about the program itself. The match is exact,
 * upper and lower case included, and what follows the first parameter has no influence.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/linux/ProgramInfo.h"

namespace {

using platform::linux_host::InfoRequest;
using platform::linux_host::InfoRequestOf;

TEST(InfoRequest, OnlyTheFirstParameterAsksAboutZebterm) {
  struct Case {
    std::vector<const char*> parameters;
    InfoRequest request;
  };
  const Case cases[] = {
      {{}, InfoRequest::None},
      {{"--help"}, InfoRequest::Help},
      {{"-h"}, InfoRequest::Help},
      {{"--version"}, InfoRequest::Version},
      {{"--ports"}, InfoRequest::Ports},
      {{"--help", "x"}, InfoRequest::Help},
      {{"1", "--help"}, InfoRequest::None},
      {{"57600", "--version"}, InfoRequest::None},
      {{"-help"}, InfoRequest::None},
      {{"--HELP"}, InfoRequest::None},
      {{"--ports="}, InfoRequest::None},
      {{""}, InfoRequest::None},
  };
  for (const Case& c : cases) {
    // The program name fills index 0, so that the parameters start at index 1 as in a real argv
    // and the empty case still has a count of 1.
    std::vector<const char*> argv = {"zebterm"};
    argv.insert(argv.end(), c.parameters.begin(), c.parameters.end());
    const std::string first = c.parameters.empty() ? "(none)" : c.parameters[0];
    EXPECT_EQ(InfoRequestOf(static_cast<int>(argv.size()), argv.data()), c.request) << first;
  }
}

}  // namespace
