// pack-encoder: makes an enciphered script-pack file from readable text, for
// the host program's sample settings. Only the build runs it; the plug-in
// reads such files but has no encoder of its own.
//
//   pack-encoder INPUT OUTPUT
//
// A text with "--begin encryption--" ... "--end encryption--" sections keeps
// its markers and everything outside them; each section's text becomes the
// hex text form of its cipher form. A text without sections becomes the hex
// text form as a whole. The output's folder is made when missing.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

#include "testencoder.h"

namespace {

const std::string kBegin = "--begin encryption--";
const std::string kEnd = "--end encryption--";
// The chunk count is a signed 16-bit field of 640-byte chunks.
const std::size_t kMaxPlain = 32767u * 640u;

// The section text enciphered. The two characters after the hex are not
// read back as hex: a line end keeps the last byte of the cipher form.
std::string Section(const std::string& plain)
{
    return cipher_test::ToHex(cipher_test::EncipherForm(plain)) + "\r\n";
}

bool Encode(const std::string& text, std::string& out, std::string& error)
{
    std::size_t begin = text.find(kBegin);
    if (begin == std::string::npos) {
        if (text.size() > kMaxPlain) {
            error = "too long for one cipher form";
            return false;
        }
        out = cipher_test::ToHex(cipher_test::EncipherForm(text));
        return true;
    }
    std::size_t from = 0;
    while (begin != std::string::npos) {
        const std::size_t inner = begin + kBegin.size();
        const std::size_t end = text.find(kEnd, inner);
        if (end == std::string::npos) {
            error = "a \"" + kBegin + "\" has no \"" + kEnd + "\" after it";
            return false;
        }
        if (end - inner > kMaxPlain) {
            error = "a section is too long for one cipher form";
            return false;
        }
        out += text.substr(from, inner - from);
        out += Section(text.substr(inner, end - inner));
        from = end;
        begin = text.find(kBegin, end + kEnd.size());
    }
    out += text.substr(from);
    return true;
}

bool MakeFolders(const std::string& file)
{
    for (std::size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1)) {
        const std::string folder = file.substr(0, slash);
        if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: pack-encoder INPUT OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "pack-encoder: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find('\0') != std::string::npos) {
        // The deciphered text ends at its first zero byte.
        std::fprintf(stderr, "pack-encoder: %s holds a zero byte\n", argv[1]);
        return 1;
    }
    std::string out;
    std::string error;
    if (!Encode(text, out, error)) {
        std::fprintf(stderr, "pack-encoder: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::string target = argv[2];
    const std::string partial = target + ".part";
    if (!MakeFolders(target)) {
        std::fprintf(stderr, "pack-encoder: cannot make the folder of %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file.write(out.data(), static_cast<std::streamsize>(out.size()));
        file.close();
        if (!file) {
            std::remove(partial.c_str());
            std::fprintf(stderr, "pack-encoder: cannot write %s\n", argv[2]);
            return 1;
        }
    }
    if (std::rename(partial.c_str(), target.c_str()) != 0) {
        std::remove(partial.c_str());
        std::fprintf(stderr, "pack-encoder: cannot write %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    return 0;
}
