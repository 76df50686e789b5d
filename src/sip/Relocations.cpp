// SIP engine: reads a loaded library's dynamic section to tell where its calls of a symbol lead.
#include "Relocations.h"

#include <elf.h>
#include <link.h>

#include <cstring>
#include <string_view>

namespace zuvi::sip {
namespace {

struct Search {
    const char* library;
    const dl_phdr_info* found = nullptr;
    dl_phdr_info copy{};
};

bool nameMatches(const char* path, const char* library)
{
    if (!path)
        return false;
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    return std::strncmp(name, library, std::strlen(library)) == 0;
}

// The loaded object named `library`, or false.
bool find(const char* library, dl_phdr_info* out)
{
    Search s{library};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            if (!nameMatches(info->dlpi_name, s->library))
                return 0;
            s->copy = *info;
            s->found = &s->copy;
            return 1;
        },
        &s);
    if (!s.found)
        return false;
    *out = s.copy;
    return true;
}

// The dynamic loader relocates the addresses in the dynamic section in place on most targets;
// where it does not, they are offsets from the load base.
ElfW(Addr) address(ElfW(Addr) base, ElfW(Addr) value) { return value < base ? base + value : value; }

} // namespace

int relocatedTo(const char* library, const char* symbol, const void* target)
{
    dl_phdr_info info{};
    if (!find(library, &info))
        return -1;
    const ElfW(Dyn)* dyn = nullptr;
    for (int i = 0; i < info.dlpi_phnum; ++i)
        if (info.dlpi_phdr[i].p_type == PT_DYNAMIC)
            dyn = reinterpret_cast<const ElfW(Dyn)*>(info.dlpi_addr + info.dlpi_phdr[i].p_vaddr);
    if (!dyn)
        return -1;
    const ElfW(Addr) base = info.dlpi_addr;
    const ElfW(Sym)* symtab = nullptr;
    const char* strtab = nullptr;
    const ElfW(Rela)* jmprel = nullptr, *rela = nullptr;
    size_t jmprelSize = 0, relaSize = 0;
    bool pltIsRela = true;
    for (const ElfW(Dyn)* d = dyn; d->d_tag != DT_NULL; ++d) {
        switch (d->d_tag) {
        case DT_SYMTAB:
            symtab = reinterpret_cast<const ElfW(Sym)*>(address(base, d->d_un.d_ptr));
            break;
        case DT_STRTAB:
            strtab = reinterpret_cast<const char*>(address(base, d->d_un.d_ptr));
            break;
        case DT_JMPREL:
            jmprel = reinterpret_cast<const ElfW(Rela)*>(address(base, d->d_un.d_ptr));
            break;
        case DT_PLTRELSZ:
            jmprelSize = d->d_un.d_val;
            break;
        case DT_PLTREL:
            pltIsRela = d->d_un.d_val == DT_RELA;
            break;
        case DT_RELA:
            rela = reinterpret_cast<const ElfW(Rela)*>(address(base, d->d_un.d_ptr));
            break;
        case DT_RELASZ:
            relaSize = d->d_un.d_val;
            break;
        default:
            break;
        }
    }
    if (!symtab || !strtab || !pltIsRela)
        return -1;
    int result = -1;
    auto scan = [&](const ElfW(Rela) * table, size_t bytes) {
        for (size_t i = 0; table && i < bytes / sizeof(ElfW(Rela)); ++i) {
            const auto type = ELF64_R_TYPE(table[i].r_info);
            if (type != R_X86_64_JUMP_SLOT && type != R_X86_64_GLOB_DAT && type != R_X86_64_64)
                continue;
            const ElfW(Sym)& sym = symtab[ELF64_R_SYM(table[i].r_info)];
            if (std::strcmp(strtab + sym.st_name, symbol) != 0)
                continue;
            const void* slot = *reinterpret_cast<void* const*>(base + table[i].r_offset);
            if (slot != target)
                result = 0;
            else if (result != 0)
                result = 1;
        }
    };
    scan(jmprel, jmprelSize);
    scan(rela, relaSize);
    return result;
}

bool holdsString(const char* library, const char* text)
{
    dl_phdr_info info{};
    if (!find(library, &info))
        return false;
    const std::string_view wanted(text, std::strlen(text) + 1);
    for (int i = 0; i < info.dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info.dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || (ph.p_flags & PF_W) || !(ph.p_flags & PF_R))
            continue;
        const std::string_view segment(reinterpret_cast<const char*>(info.dlpi_addr + ph.p_vaddr), ph.p_filesz);
        if (segment.find(wanted) != std::string_view::npos)
            return true;
    }
    return false;
}

} // namespace zuvi::sip
