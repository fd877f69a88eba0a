/*
 * Compares a device node's owner, group and mode with the identity of the process and turns the
 * result into German advice. NodeOwnership::Of and Identity::OfProcess each take a snapshot from
 * the system; the permission test and the wording work on those values, so a later change to the
 * node or the groups does not show. AccessAdvice takes the first case that fits, and its later
 * cases rely on the earlier ones having been ruled out.
 */
#include "platform/linux/DeviceAccess.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "platform/linux/PrintableText.h"

namespace platform::linux_host {
namespace {

// Each mask holds two bits and is compared for equality, so a class with read but no write
// permission does not pass.
constexpr mode_t OwnerReadWrite = S_IRUSR | S_IWUSR;
constexpr mode_t GroupReadWrite = S_IRGRP | S_IWGRP;
constexpr mode_t OthersReadWrite = S_IROTH | S_IWOTH;

// An unknown user makes getpwuid_r return 0 with found left null, so both are tested. That case,
// or an entry too long for the buffer, yields the number as text, such as "1000".
std::string UserName(uid_t uid) {
  std::array<char, 4096> buffer{};
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) return found->pw_name;
  return std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  std::array<char, 4096> buffer{};
  group entry{};
  group* found = nullptr;
  if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) return found->gr_name;
  return std::to_string(gid);
}

// The group a udev rule hands serial devices to, where the node's own group is no group for users.
constexpr const char* SerialGroup = "dialout";

std::string UdevRule(const std::string& kernelName, const std::string& group) {
  return "udev-Regel KERNEL==\"" + kernelName + "\", GROUP=\"" + group + "\", MODE=\"0660\"";
}

}  // namespace

std::optional<NodeOwnership> NodeOwnership::Of(const std::string& path) {
  struct stat info {};
  // stat follows symbolic links, so a link to a node gives the owner and mode of the node itself.
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return NodeOwnership{info.st_uid, info.st_gid, info.st_mode, UserName(info.st_uid), GroupName(info.st_gid)};
}

Identity Identity::OfProcess() {
  Identity who;
  who.uid = geteuid();
  // getgroups need not report the effective group, so it is put in first; a duplicate does no harm
  // in a list that is only searched.
  who.groups.push_back(getegid());
  const int count = getgroups(0, nullptr);
  if (count > 0) {
    std::vector<gid_t> more(static_cast<std::size_t>(count));
    // A count that differs from the first call means the set changed in between or the call
    // failed; then only the effective group is kept.
    if (getgroups(count, more.data()) == count) who.groups.insert(who.groups.end(), more.begin(), more.end());
  }
  std::array<char, 4096> buffer{};
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(who.uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    int listed = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(listed));
    // When the array is too small, getgrouplist returns -1 and sets listed to the number needed,
    // so the second call has room.
    if (getgrouplist(found->pw_name, found->pw_gid, groups.data(), &listed) < 0 && listed > 64) {
      groups.resize(static_cast<std::size_t>(listed));
      getgrouplist(found->pw_name, found->pw_gid, groups.data(), &listed);
    }
    groups.resize(static_cast<std::size_t>(std::max(listed, 0)));
    who.listedGroups = std::move(groups);
  }
  return who;
}

bool Identity::Has(gid_t gid) const { return std::find(groups.begin(), groups.end(), gid) != groups.end(); }
bool Identity::Listed(gid_t gid) const {
  return std::find(listedGroups.begin(), listedGroups.end(), gid) != listedGroups.end();
}

std::string ModeText(mode_t mode) {
  std::string text = S_ISCHR(mode) ? "c" : S_ISBLK(mode) ? "b" : S_ISDIR(mode) ? "d" : S_ISLNK(mode) ? "l" : "-";
  constexpr std::array<mode_t, 9> Bits = {S_IRUSR, S_IWUSR, S_IXUSR, S_IRGRP, S_IWGRP, S_IXGRP, S_IROTH, S_IWOTH, S_IXOTH};
  // The bits run in the order owner, group, others, so i % 3 picks the letter: 0660 on a character
  // device gives "crw-rw----".
  for (std::size_t i = 0; i < Bits.size(); ++i) text += (mode & Bits[i]) != 0 ? "rwx"[i % 3] : '-';
  return text;
}

bool MayReadWrite(const NodeOwnership& node, const Identity& who) {
  if (who.uid == 0) return true;
  // As in the kernel, the first class that matches decides alone: an owner facing mode 0060 is
  // refused even as a member of the group.
  if (who.uid == node.uid) return (node.mode & OwnerReadWrite) == OwnerReadWrite;
  if (who.Has(node.gid)) return (node.mode & GroupReadWrite) == GroupReadWrite;
  return (node.mode & OthersReadWrite) == OthersReadWrite;
}

// Group membership is the remedy only where the group may read and write;
// elsewhere it would change nothing, and the mode or the udev rule must change.
// The root group is no group to put a user in.
std::string AccessAdvice(const std::string& name, const std::string& kernelName, const NodeOwnership& node,
                         const Identity& who) {
  const std::string group = PrintableText(node.group);
  const std::string kernel = PrintableText(kernelName);
  std::string text = "Kein Zugriff auf " + name + " (Besitzer " + PrintableText(node.owner) + ", Gruppe " + group +
                     ", Rechte " + ModeText(node.mode) + "): ";
  const bool groupMay = (node.mode & GroupReadWrite) == GroupReadWrite;
  // Must precede the group cases: membership cannot help an owner, whose own bits alone count.
  if (who.uid == node.uid && (node.mode & OwnerReadWrite) != OwnerReadWrite) {
    return text + "der Besitzer darf es nicht lesen und schreiben; Abhilfe: chmod u+rw " + name;
  }
  if (MayReadWrite(node, who)) {
    // The literal is split after \xbc because the f that follows is a hex digit and would be read
    // as part of the escape.
    return text + "die Rechte erlauben es, das System verweigert es trotzdem (Zugriffsliste oder Sicherheitsmodul pr\xc3\xbc" "fen)";
  }
  if (node.gid == 0) {
    return text + "es geh\xc3\xb6rt der Gruppe root; Abhilfe: eine " + UdevRule(kernel, SerialGroup) + ", dann Mitgliedschaft in der Gruppe " +
           SerialGroup;
  }
  if (!groupMay) {
    std::string remedy = "die Gruppe " + group + " darf es nicht lesen und schreiben; Abhilfe: sudo chmod g+rw " + name +
                         " (bis zum n\xc3\xa4" "chsten Einstecken) oder dauerhaft eine " + UdevRule(kernel, group);
    // A member needs only the new mode; anyone else needs the membership as well.
    if (!who.Has(node.gid)) remedy += ", dazu Mitgliedschaft in der Gruppe " + group;
    return text + remedy;
  }
  // Here the group has both rights and the process is not in it, so a listing in the user database
  // means the login predates the membership.
  if (who.Listed(node.gid)) {
    return text + "die Mitgliedschaft in der Gruppe " + group + " gilt erst nach neuer Anmeldung";
  }
  return text + "Mitgliedschaft in der Gruppe " + group + " n\xc3\xb6tig: sudo usermod -aG " + group +
         " $USER, dann neu anmelden";
}

}  // namespace platform::linux_host
