/*
 * Checks how the Linux host judges access to a device node and what remedy it suggests when access
 * is refused. Ownership records and identities are made up in memory and passed straight to the
 * functions under test, so neither the groups nor the devices of the machine matter. The advice is
 * compared by fragments that must or must not occur, which leaves the rest of its wording free.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/linux/DeviceAccess.h"

namespace {

using platform::linux_host::AccessAdvice;
using platform::linux_host::Identity;
using platform::linux_host::MayReadWrite;
using platform::linux_host::ModeText;
using platform::linux_host::NodeOwnership;

constexpr uid_t Root = 0;
constexpr uid_t Anna = 1000;
constexpr gid_t RootGroup = 0;
constexpr gid_t Dialout = 20;
constexpr gid_t Uucp = 10;
constexpr gid_t AnnasGroup = 1000;

// Builds a character device, so that mode texts begin with c. Ids other than 0, 20 and 10 are
// named anna, which suits 1000 both as user and as group.
NodeOwnership Node(uid_t uid, gid_t gid, mode_t permissions) {
  auto name = [](unsigned id) { return id == 0 ? std::string("root") : id == 20 ? std::string("dialout") : id == 10 ? std::string("uucp") : "anna"; };
  return {uid, gid, static_cast<mode_t>(S_IFCHR | permissions), name(uid), name(gid)};
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(AccessAdvice, TheRemedyFitsOwnerGroupAndMode) {
  const Identity anna{Anna, {AnnasGroup}, {AnnasGroup}};
  // The first list holds the groups this session has, the second those the user is assigned to.
  // They differ after usermod until the next login, and that difference selects the advice to log
  // in again instead of another usermod.
  const Identity annaAddedToDialout{Anna, {AnnasGroup}, {AnnasGroup, Dialout}};
  const Identity annaInDialout{Anna, {AnnasGroup, Dialout}, {AnnasGroup, Dialout}};
  struct Case {
    NodeOwnership node;
    Identity who;
    std::vector<std::string> mentions;
    std::vector<std::string> never;
  };
  const std::string membership = "Mitgliedschaft in der Gruppe dialout n\xc3\xb6tig: sudo usermod -aG dialout $USER";
  // The forbidden fragments keep the remedies apart. In the 0640 entry anna already has dialout,
  // but the group may read and not write, so chmod g+rw has to appear and usermod would be wrong.
  const Case cases[] = {
      // The usual adapter: only membership is missing.
      {Node(Root, Dialout, 0660), anna, {"(Besitzer root, Gruppe dialout, Rechte crw-rw----)", membership}, {"chmod", "udev"}},
      {Node(Root, Uucp, 0660), anna, {"Gruppe uucp n\xc3\xb6tig: sudo usermod -aG uucp"}, {"dialout", "udev"}},
      // Added already, but this session does not have the group yet.
      {Node(Root, Dialout, 0660), annaAddedToDialout, {"gilt erst nach neuer Anmeldung"}, {"usermod", "chmod"}},
      // Nobody but root may: membership would change nothing.
      {Node(Root, Dialout, 0000), anna, {"Rechte c---------", "Gruppe dialout darf es nicht", "sudo chmod g+rw /dev/ttyUSB0",
                                         "KERNEL==\"ttyUSB0\", GROUP=\"dialout\", MODE=\"0660\"", "dazu Mitgliedschaft"}, {"usermod"}},
      {Node(Root, Dialout, 0600), annaInDialout, {"Rechte crw-------", "sudo chmod g+rw", "udev-Regel"}, {"usermod", "dazu"}},
      {Node(Root, Dialout, 0640), annaInDialout, {"crw-r-----", "sudo chmod g+rw"}, {"usermod"}},
      // Root's own group is no group for a user: the rule hands the device to dialout.
      {Node(Root, RootGroup, 0660), anna, {"Gruppe root, Rechte crw-rw----", "geh\xc3\xb6rt der Gruppe root",
                                           "GROUP=\"dialout\"", "Mitgliedschaft in der Gruppe dialout"}, {"usermod -aG root", "chmod"}},
      {Node(Root, RootGroup, 0600), anna, {"Rechte crw-------", "udev-Regel"}, {"usermod -aG root"}},
      // The user's own device, closed to its owner.
      {Node(Anna, AnnasGroup, 0000), anna, {"Besitzer anna", "chmod u+rw /dev/ttyUSB0"}, {"usermod", "sudo"}},
      // The bits allow it, so something else refuses.
      {Node(Root, Dialout, 0666), anna, {"trotzdem"}, {"usermod", "chmod"}},
  };
  for (const Case& c : cases) {
    const std::string advice = AccessAdvice("/dev/ttyUSB0", "ttyUSB0", c.node, c.who);
    const std::string label = c.node.owner + ":" + c.node.group + " " + ModeText(c.node.mode);
    EXPECT_TRUE(Contains(advice, "Kein Zugriff auf /dev/ttyUSB0 (Besitzer ")) << label << ": " << advice;
    for (const std::string& part : c.mentions) EXPECT_TRUE(Contains(advice, part)) << label << ": " << advice;
    for (const std::string& part : c.never) EXPECT_FALSE(Contains(advice, part)) << label << ": " << advice;
    // The advice has to fit on one line, since the port listing prints it as a single indented
    // line under the port.
    EXPECT_FALSE(Contains(advice, "\n")) << advice;
  }
}

TEST(AccessAdvice, PermissionBitsDecideForOwnerGroupAndOthers) {
  const Identity anna{Anna, {AnnasGroup}, {}};
  const Identity annaInDialout{Anna, {AnnasGroup, Dialout}, {}};
  const Identity root{Root, {RootGroup}, {}};
  struct Case {
    NodeOwnership node;
    const Identity& who;
    bool may;
  };
  // Both reading and writing are needed, so 0620 fails for the group. The first class that fits
  // decides alone: with 0060 anna is the owner and is refused, although her group dialout has both
  // bits. Root passes even with 0000.
  const Case cases[] = {
      {Node(Root, Dialout, 0660), anna, false},  {Node(Root, Dialout, 0660), annaInDialout, true},
      {Node(Root, Dialout, 0666), anna, true},   {Node(Root, Dialout, 0620), annaInDialout, false},
      {Node(Anna, Dialout, 0600), anna, true},   {Node(Anna, Dialout, 0060), annaInDialout, false},
      {Node(Root, RootGroup, 0000), root, true},
  };
  for (const Case& c : cases) EXPECT_EQ(MayReadWrite(c.node, c.who), c.may) << ModeText(c.node.mode);
}

// The first letter comes from the file type bits, the other nine from the permissions; a mode with
// type bits alone gives nine dashes.
TEST(AccessAdvice, ModeTextIsAsLsShowsIt) {
  EXPECT_EQ(ModeText(S_IFCHR | 0660), "crw-rw----");
  EXPECT_EQ(ModeText(S_IFREG | 0755), "-rwxr-xr-x");
  EXPECT_EQ(ModeText(S_IFLNK | 0777), "lrwxrwxrwx");
  EXPECT_EQ(ModeText(S_IFCHR), "c---------");
}

}  // namespace
