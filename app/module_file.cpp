// Looking at the window's module before it is mapped: its kind of file, its ELF headers against
// its size, and its build tag against the program's.
#include "app/module_file.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The program's own ELF header, which the linker places at the start of its first segment.
extern "C" const ElfW(Ehdr) __ehdr_start __attribute__((visibility("hidden")));

namespace tallimo {

namespace {

// More program headers, sections or section names than this are no module of ours: a real one
// has about ten, forty and a few hundred bytes of them.
constexpr std::uint64_t kMaxProgramHeaders = 256;
constexpr std::uint64_t kMaxSections = 4096;
constexpr std::uint64_t kMaxSectionNames = 1 << 16;
// A build tag is short; a section that claims more holds no tag of this program.
constexpr std::uint64_t kMaxTag = 256;

ModuleFile Refused(std::string why) { return {ModuleFile::Verdict::Refused, std::move(why)}; }

// Closes the file descriptor it holds.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int Get() const { return fd_; }

  private:
    int fd_;
};

// The file opened for reading, its size, and what its headers say.
class Library {
  public:
    Library(int fd, std::uint64_t size) : fd_(fd), size_(size) {}

    std::uint64_t Size() const { return size_; }

    // Whether the part of count records of size bytes each at offset lies within the file; when
    // not, notes how far it reaches, for the message.
    bool Covers(std::uint64_t offset, std::uint64_t count, std::uint64_t size) {
        // count and size are bounded by the callers, so their product does not overflow. A part
        // of no bytes is never read, wherever it is said to be.
        const std::uint64_t length = count * size;
        if (length == 0) return true;
        if (offset <= size_ && length <= size_ - offset) return true;
        const std::uint64_t end = offset + length < offset ? UINT64_MAX : offset + length;
        if (end > reach_) reach_ = end;
        return false;
    }

    // The furthest byte that a part past the end of the file reaches.
    std::uint64_t Reach() const { return reach_; }

    // Reads length bytes at offset, a part that Covers has found within the file.
    bool Read(void* into, std::uint64_t length, std::uint64_t offset) const {
        char* at = static_cast<char*>(into);
        while (length > 0) {
            const ssize_t got = ::pread(fd_, at, length, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            at += got;
            offset += static_cast<std::uint64_t>(got);
            length -= static_cast<std::uint64_t>(got);
        }
        return true;
    }

    template <typename Record>
    std::optional<std::vector<Record>> ReadTable(std::uint64_t offset, std::uint64_t count) const {
        std::vector<Record> records(count);
        if (!Read(records.data(), count * sizeof(Record), offset)) return std::nullopt;
        return records;
    }

  private:
    int fd_;
    std::uint64_t size_;
    std::uint64_t reach_ = 0;
};

std::string CutShort(const Library& lib) {
    return "it is cut short (" + std::to_string(lib.Size()) + " bytes, where its headers name " +
           "parts up to byte " + std::to_string(lib.Reach()) + ")";
}

const std::string kNotALibrary = "it is not a shared library for this machine";
const std::string kUnreadable = "it cannot be read";

// The tag as the message shows it: its printable characters only.
std::string Printable(std::string_view text) {
    std::string out;
    for (char ch : text) out += ch >= ' ' && ch <= '~' ? ch : '?';
    return out;
}

// The ELF header, program headers and sections of the open file, and its build tag.
ModuleFile CheckLibrary(Library& lib, std::string_view build_tag) {
    if (lib.Size() == 0) return Refused("it is empty");
    // A file shorter than the header is a library cut short only when it begins as one.
    ElfW(Ehdr) eh{};
    const bool has_header = lib.Covers(0, 1, sizeof eh);
    const std::uint64_t begins = has_header ? sizeof eh : lib.Size();
    if (!lib.Read(&eh, begins, 0)) return Refused(kUnreadable);
    if (std::memcmp(eh.e_ident, ELFMAG, std::min<std::uint64_t>(begins, SELFMAG)) != 0) {
        return Refused(kNotALibrary);
    }
    if (!has_header) return Refused(CutShort(lib));
    const ElfW(Ehdr)& own = __ehdr_start;
    if (eh.e_ident[EI_CLASS] != own.e_ident[EI_CLASS] ||
        eh.e_ident[EI_DATA] != own.e_ident[EI_DATA] || eh.e_ident[EI_VERSION] != EV_CURRENT ||
        eh.e_type != ET_DYN || eh.e_machine != own.e_machine || eh.e_version != EV_CURRENT ||
        eh.e_phentsize != sizeof(ElfW(Phdr)) || eh.e_phnum == 0 || eh.e_phnum == PN_XNUM ||
        eh.e_phnum > kMaxProgramHeaders) {
        return Refused(kNotALibrary);
    }

    // Every part of the file that the loader maps or reads must lie within it.
    if (!lib.Covers(eh.e_phoff, eh.e_phnum, sizeof(ElfW(Phdr)))) return Refused(CutShort(lib));
    const auto programs = lib.ReadTable<ElfW(Phdr)>(eh.e_phoff, eh.e_phnum);
    if (!programs) return Refused(kUnreadable);
    bool whole = true;
    for (const ElfW(Phdr) & ph : *programs) whole &= lib.Covers(ph.p_offset, 1, ph.p_filesz);
    if (!whole) return Refused(CutShort(lib));

    // The sections, where the build tag is found by its name. With more sections than the
    // header can count, the first section's size holds the count, and its link the index of
    // the names.
    if (eh.e_shoff == 0 || eh.e_shentsize != sizeof(ElfW(Shdr))) {
        return Refused("it has no build tag: it is no window module of tallimo");
    }
    if (!lib.Covers(eh.e_shoff, 1, sizeof(ElfW(Shdr)))) return Refused(CutShort(lib));
    ElfW(Shdr) first{};
    if (!lib.Read(&first, sizeof first, eh.e_shoff)) return Refused(kUnreadable);
    const std::uint64_t count = eh.e_shnum != 0 ? eh.e_shnum : first.sh_size;
    const std::uint64_t names_index = eh.e_shstrndx != SHN_XINDEX ? eh.e_shstrndx : first.sh_link;
    if (count > kMaxSections || names_index >= count) return Refused(kNotALibrary);
    if (!lib.Covers(eh.e_shoff, count, sizeof(ElfW(Shdr)))) return Refused(CutShort(lib));
    const auto sections = lib.ReadTable<ElfW(Shdr)>(eh.e_shoff, count);
    if (!sections) return Refused(kUnreadable);
    for (const ElfW(Shdr) & sh : *sections) {
        if (sh.sh_type != SHT_NOBITS) whole &= lib.Covers(sh.sh_offset, 1, sh.sh_size);
    }
    if (!whole) return Refused(CutShort(lib));

    const ElfW(Shdr)& names_section = (*sections)[names_index];
    if (names_section.sh_size > kMaxSectionNames) return Refused(kNotALibrary);
    std::string names(names_section.sh_size, '\0');
    if (!lib.Read(names.data(), names.size(), names_section.sh_offset)) {
        return Refused(kUnreadable);
    }
    const std::string_view wanted = TALLIMO_BUILD_TAG_SECTION;
    for (const ElfW(Shdr) & sh : *sections) {
        if (sh.sh_name >= names.size()) continue;
        const std::size_t end = names.find('\0', sh.sh_name);
        if (std::string_view(names).substr(sh.sh_name, end - sh.sh_name) != wanted) continue;
        if (sh.sh_type == SHT_NOBITS || sh.sh_size > kMaxTag) break;
        std::string tag(sh.sh_size, '\0');
        if (!lib.Read(tag.data(), tag.size(), sh.sh_offset)) return Refused(kUnreadable);
        tag.resize(std::strlen(tag.c_str()));
        if (tag == build_tag) return {ModuleFile::Verdict::Usable, {}};
        return Refused("it comes from another build of tallimo (its build tag is " +
                       Printable(tag) + ", this program's " + std::string(build_tag) + ")");
    }
    return Refused("it has no build tag: it is no window module of tallimo");
}

}  // namespace

ModuleFile CheckModuleFile(const std::string& path, std::string_view build_tag) {
    // Looked at by name first: a FIFO is never opened, so nothing waits for a writer, and a
    // device is never opened, so nothing acts on an open.
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return {};
        return Refused(std::string("it cannot be looked at (") + std::strerror(errno) + ")");
    }
    if (!S_ISREG(named.st_mode)) return Refused("it is not a plain file");
    // O_NONBLOCK all the same: something else may take the name meanwhile.
    const Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) {
        return Refused(std::string("it cannot be opened (") + std::strerror(errno) + ")");
    }
    struct stat opened {};
    if (::fstat(fd.Get(), &opened) != 0) return Refused(kUnreadable);
    if (!S_ISREG(opened.st_mode)) return Refused("it is not a plain file");
    Library lib(fd.Get(), static_cast<std::uint64_t>(opened.st_size));
    return CheckLibrary(lib, build_tag);
}

}  // namespace tallimo
