#include "platform/linux/SerialDevice.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>
#include <utility>

#include "platform/linux/DeviceAccess.h"
#include "platform/linux/PrintableText.h"

namespace platform::linux_host {
namespace {

// The kernel's name of the device, as a udev rule matches it.
std::string KernelName(const std::string& path) {
  std::string name = path;
  if (char* real = realpath(path.c_str(), nullptr); real != nullptr) {
    name = real;
    std::free(real);
  }
  return name.substr(name.rfind('/') + 1);
}

std::string OpenFailure(const std::string& path, const std::string& name, int comNumber, int error) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return "Serielles Ger\xc3\xa4t " + name + " nicht gefunden: ZEBTERM_COM" + std::to_string(comNumber) +
             " und den Adapter pr\xc3\xbc" "fen";
    case EACCES:
    case EPERM:
      if (std::optional<NodeOwnership> node = NodeOwnership::Of(path)) {
        return AccessAdvice(name, KernelName(path), *node, Identity::OfProcess());
      }
      return "Kein Zugriff auf " + name + ": " + PrintableText(std::strerror(error));
    case EBUSY:
    case EWOULDBLOCK:
      return name + " ist belegt: ein anderes Programm benutzt es";
    case ENOTTY:
      return name + " ist kein serielles Ger\xc3\xa4t";
    default:
      return name + " l\xc3\xa4sst sich nicht \xc3\xb6" "ffnen: " + PrintableText(std::strerror(error));
  }
}

struct Speed {
  std::uint16_t divisor;
  speed_t speed;
};
constexpr std::array<Speed, 9> Speeds = {{{1, B115200},
                                          {2, B57600},
                                          {3, B38400},
                                          {6, B19200},
                                          {12, B9600},
                                          {24, B4800},
                                          {48, B2400},
                                          {96, B1200},
                                          {384, B300}}};

// A tty that hangs up answers EIO; ENXIO and ENODEV come from a device that was removed.
std::string CauseOf(int error) {
  if (error == EIO || error == ENXIO || error == ENODEV) return "";
  return std::strerror(error);
}

// The descriptor, or -1 with error set. flock keeps out a second program even
// where TIOCEXCL does not (root).
int OpenExclusive(const std::string& path, int& error) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  error = fd < 0 ? errno : 0;
  termios mode{};
  if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) error = errno;
  if (fd >= 0 && error == 0 && tcgetattr(fd, &mode) != 0) error = errno;
  if (fd >= 0 && error == 0 && ioctl(fd, TIOCEXCL) != 0) error = errno;
  if (error == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

void SetFrame(termios& mode, std::uint8_t lineControl) {
  constexpr std::array<tcflag_t, 4> Sizes = {CS5, CS6, CS7, CS8};
  mode.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS);
  mode.c_cflag |= Sizes[lineControl & 0x03] | CLOCAL | CREAD;
  if (lineControl & 0x04) mode.c_cflag |= CSTOPB;
  if (lineControl & 0x08) mode.c_cflag |= PARENB;
  if ((lineControl & 0x08) && !(lineControl & 0x10)) mode.c_cflag |= PARODD;
}

// A USB adapter by its serial number or, without one, by vendor, product and
// the port it hangs on (its sysfs directory); any other tty by its device
// number. A node name alone says nothing: the kernel gives names out again.
std::string IdentityOf(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return "";
  const std::string number = std::to_string(major(info.st_rdev)) + ":" + std::to_string(minor(info.st_rdev));
  char* real = realpath(("/sys/dev/char/" + number).c_str(), nullptr);
  if (real == nullptr) return "tty " + number;
  std::string directory = real;
  std::free(real);
  auto read = [](const std::string& path) {
    std::string text;
    std::getline(std::ifstream(path), text);
    return text;
  };
  for (std::size_t cut = directory.rfind('/'); cut != std::string::npos && cut > 0; cut = directory.rfind('/')) {
    directory.resize(cut);
    std::string vendor = read(directory + "/idVendor");
    if (vendor.empty()) continue;
    std::string identity = "usb " + vendor;
    identity += ":" + read(directory + "/idProduct");
    if (std::string serial = read(directory + "/serial"); !serial.empty()) return identity += " serial " + serial;
    return identity += " at " + directory.substr(directory.rfind('/') + 1);
  }
  return "tty " + number;
}

}  // namespace

SerialDevice::~SerialDevice() { Release(); }

// Opens exclusively and notes how the device was found.
bool SerialDevice::Take(const std::string& path, int& error) {
  fd_ = OpenExclusive(path, error);
  if (fd_ < 0) return false;
  found_ = Found{};
  tcgetattr(fd_, &found_.mode);
  if (int lines = 0; ioctl(fd_, TIOCMGET, &lines) == 0) found_.lines = lines;
  AskLowLatency();
  return true;
}

void SerialDevice::AskLowLatency() {
  serial_struct serial{};
  if (ioctl(fd_, TIOCGSERIAL, &serial) != 0) return;  // no serial driver behind it (a pty)
  found_.serialFlags = serial.flags;
  if ((serial.flags & ASYNC_LOW_LATENCY) != 0) return;
  serial.flags |= ASYNC_LOW_LATENCY;
  if (ioctl(fd_, TIOCSSERIAL, &serial) == 0) return;
  // The kernel's name of the device, also when it was named by a link (/dev/serial/by-id/...).
  std::string name = path_;
  if (char* real = realpath(path_.c_str(), nullptr); real != nullptr) {
    name = real;
    std::free(real);
  }
  name = name.substr(name.rfind('/') + 1);
  advice_ = "Hinweis: " + path_ + " l\xc3\xa4sst sich nicht auf geringe Latenz stellen; Empfangenes kommt bis zu 16 ms "
            "sp\xc3\xa4ter. Abhilfe: echo 1 | sudo tee /sys/bus/usb-serial/devices/" + name + "/latency_timer";
}

// Back as it was found; a device that is gone takes none of it, which is fine.
void SerialDevice::Release() {
  if (fd_ < 0) return;
  tcsetattr(fd_, TCSANOW, &found_.mode);
  if (found_.lines) {
    int lines = *found_.lines;
    ioctl(fd_, TIOCMSET, &lines);
  }
  if (found_.serialFlags) {
    serial_struct serial{};
    if (ioctl(fd_, TIOCGSERIAL, &serial) == 0 && serial.flags != *found_.serialFlags) {
      serial.flags = *found_.serialFlags;
      ioctl(fd_, TIOCSSERIAL, &serial);
    }
  }
  ioctl(fd_, TIOCNXCL);
  close(fd_);
  fd_ = -1;
}

std::string SerialDevice::DeviceName() const { return PrintableText(path_); }

bool SerialDevice::Open(const std::string& path, int comNumber) {
  path_ = path;
  int error = 0;
  if (!Take(path, error)) {
    reason_ = OpenFailure(path, DeviceName(), comNumber, error);
    return false;
  }
  // What arrived before the program took the port is stale, as a real UART would have lost it.
  tcflush(fd_, TCIFLUSH);
  identity_ = IdentityOf(fd_);
  return true;
}

// No flush here: what the remote system sends the moment the line is back is meant for us.
bool SerialDevice::Reopen() {
  if (!lost_) return Usable();
  int error = 0;
  if (!Take(path_, error)) return false;
  stranger_ = IdentityOf(fd_) != identity_;
  if (stranger_) {
    Release();
    return false;
  }
  lost_ = false;
  reason_.clear();
  lostCause_.clear();
  modemLinesUnsupported_ = false;
  modemLines_ = -1;
  if (formatSet_) ApplyLineFormat();
  ApplyModemLines();
  return Usable();
}

void SerialDevice::SetLineFormat(std::uint16_t divisor, std::uint8_t lineControl) {
  formatSet_ = true;
  divisor_ = divisor;
  lineControl_ = lineControl;
  ApplyLineFormat();
}

void SerialDevice::ApplyLineFormat() {
  termios mode{};
  if (!Usable() || tcgetattr(fd_, &mode) != 0) return;
  cfmakeraw(&mode);
  mode.c_iflag &= ~(IXON | IXOFF | IXANY);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  SetFrame(mode, lineControl_);
  for (const Speed& entry : Speeds) {
    if (entry.divisor == divisor_) {
      cfsetispeed(&mode, entry.speed);
      cfsetospeed(&mode, entry.speed);
    }
  }
  if (tcsetattr(fd_, TCSANOW, &mode) != 0 && errno == EIO) Failed(EIO);
}

void SerialDevice::SetModemLines(std::uint8_t lines) {
  wantedLines_ = lines & 0x03;
  ApplyModemLines();
}

void SerialDevice::ApplyModemLines() {
  if (!Usable() || modemLinesUnsupported_ || wantedLines_ == modemLines_) return;
  auto Apply = [this](unsigned long request, int bits) {
    if (bits == 0 || ioctl(fd_, request, &bits) == 0) return true;
    // A pty has no modem lines: stop asking rather than fail on every byte.
    if (errno == EINVAL || errno == ENOTTY) {
      modemLinesUnsupported_ = true;
    } else if (errno == EIO || errno == ENODEV) {
      Failed(errno);
    }
    return false;
  };
  int up = ((wantedLines_ & 0x01) ? TIOCM_DTR : 0) | ((wantedLines_ & 0x02) ? TIOCM_RTS : 0);
  int down = (TIOCM_DTR | TIOCM_RTS) & ~up;
  if (Apply(TIOCMBIS, up) && Apply(TIOCMBIC, down)) modemLines_ = wantedLines_;
}

std::size_t SerialDevice::Read(std::uint8_t* buffer, std::size_t size) {
  if (!Usable()) return 0;
  ++readCalls_;
  ssize_t got = read(fd_, buffer, size);
  if (got > 0) return static_cast<std::size_t>(got);
  if (got == 0) {
    Failed(EIO);  // end of file: the line hung up
  } else if (errno != EAGAIN && errno != EINTR) {
    Failed(errno);
  }
  return 0;
}

std::size_t SerialDevice::Write(const std::uint8_t* data, std::size_t size) {
  if (!Usable()) return size;
  ++writeCalls_;
  ssize_t put = write(fd_, data, size);
  if (put >= 0) return static_cast<std::size_t>(put);
  if (errno == EAGAIN || errno == EINTR) return 0;
  Failed(errno);
  return size;
}

// Closed at once: a USB adapter's node is only freed for its return, and a
// pty's hang-up only stops waking every poll, once the last descriptor is gone.
void SerialDevice::Failed(int error) {
  if (fd_ < 0) return;
  Release();
  lost_ = true;
  ++losses_;
  lostCause_ = CauseOf(error);
  reason_ = "Serielles Ger\xc3\xa4t " + DeviceName() + " ausgefallen: " +
            (lostCause_.empty() ? std::string("Ger\xc3\xa4t getrennt") : PrintableText(lostCause_));
}

}  // namespace platform::linux_host
