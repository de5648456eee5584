// Makes two seeds for fuzz_pe_image from a PE image: a copy whose named
// section has its contents moved to the very end of the file, and the same
// copy one byte shorter, so that those contents end one byte past the end.
// A bound check is found at its edge from such seeds, seldom on its own.
//
//   pe_edge_seed image section at_the_end one_past_the_end
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> bytes;

std::uint32_t u32(std::size_t at)
{
    std::uint32_t v = 0;
    if (at + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

std::uint16_t u16(std::size_t at)
{
    std::uint16_t v = 0;
    if (at + 2 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 2);
    return v;
}

void put32(std::size_t at, std::uint32_t v)
{
    std::memcpy(bytes.data() + at, &v, 4);
}

// The header of the section called `name` (a long name through the COFF
// string table), or 0.
std::size_t section(const std::string& name)
{
    const std::size_t coff = u32(0x3c) + 4;
    const std::size_t table = coff + 20 + u16(coff + 16);
    const std::size_t strings = u32(coff + 8) + std::size_t{u32(coff + 12)} * 18;
    for (std::size_t i = 0; i < u16(coff + 2); ++i) {
        const std::size_t entry = table + 40 * i;
        if (entry + 40 > bytes.size()) return 0;
        std::string field(reinterpret_cast<const char*>(bytes.data() + entry), 8);
        field = field.c_str();
        if (field.size() > 1 && field[0] == '/') {
            const std::size_t at = strings + std::stoul(field.substr(1));
            if (at >= bytes.size()) continue;
            field = std::string(
                reinterpret_cast<const char*>(bytes.data() + at),
                strnlen(reinterpret_cast<const char*>(bytes.data() + at), bytes.size() - at));
        }
        if (field == name) return entry;
    }
    return 0;
}

bool write(const char* path, std::size_t size)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s image section at_the_end one_past_the_end\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const std::size_t at = section(argv[2]);
    if (at == 0) {
        std::fprintf(stderr, "%s: no section %s\n", argv[1], argv[2]);
        return 1;
    }
    const std::uint32_t virtual_size = u32(at + 8), raw_size = u32(at + 16);
    const std::uint32_t size =
        virtual_size != 0 && virtual_size < raw_size ? virtual_size : raw_size;
    const std::uint32_t offset = u32(at + 20);
    if (size == 0 || offset + std::size_t{size} > bytes.size()) return 1;
    const std::vector<std::uint8_t> contents(bytes.begin() + offset, bytes.begin() + offset + size);
    put32(at + 8, size);
    put32(at + 16, size);
    put32(at + 20, static_cast<std::uint32_t>(bytes.size()));
    bytes.insert(bytes.end(), contents.begin(), contents.end());
    return write(argv[3], bytes.size()) && write(argv[4], bytes.size() - 1) ? 0 : 1;
}
