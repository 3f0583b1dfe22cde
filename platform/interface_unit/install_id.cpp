// SPDX-License-Identifier: MIT
#include "platform/interface_unit/install_id.h"

#include "platform/interface_unit/state_files.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace {

const char* const FILE_NAME = "install-id";
constexpr std::size_t HEX_DIGITS = 32;  // two halves of 64 bits

// Uppercase digits fail too, so only text in the form randomHex() writes is taken back from the
// file.
bool hexDigits(const std::string& text)
{
    if (text.size() != HEX_DIGITS)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

std::string randomHex()
{
    unsigned char bytes[HEX_DIGITS / 2];
    std::size_t got = 0;
    // getrandom may give fewer bytes than asked or be interrupted by a signal, so each pass asks
    // only for the rest, from where the last one ended.
    while (got < sizeof bytes) {
        const ssize_t count = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        got += static_cast<std::size_t>(count);
    }
    if (got < sizeof bytes) {
        std::random_device device;  // where getrandom is missing
        // Every byte is drawn again, including those getrandom had already filled.
        for (unsigned char& byte : bytes)
            byte = static_cast<unsigned char>(device());
    }
    std::string text;
    for (const unsigned char byte : bytes) {
        char pair[3];
        // The leading zero matters: byte 10 gives "0a", so 16 bytes make exactly the 32 digits
        // hexDigits() asks for.
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

// Needs the full 32 digits: the first 16 go to the client id, the last 16 to the node id.
InstallId fromHex(const std::string& hex)
{
    return {"casa-lookout-" + hex.substr(0, HEX_DIGITS / 2), "casa-lookout-" + hex.substr(HEX_DIGITS / 2)};
}

}  // namespace

InstallId installId()
{
    std::string reason;
    const std::string folder = stateFolder(&reason);
    std::string path, text;
    if (!folder.empty()) {
        path = folder + "/" + FILE_NAME;
        switch (readPrivateFile(path, 256, &text, &reason)) {
        case PrivateFile::Read:
            // Cuts the newline written after the id; without a newline, find gives npos and the
            // whole text stays.
            text = text.substr(0, text.find('\n'));
            if (hexDigits(text))
                return fromHex(text);
            reason = "it holds no id";
            break;
        case PrivateFile::Missing: break;
        case PrivateFile::Refused: break;
        }
        if (!reason.empty())
            std::fprintf(stderr, "clookout: the install id %s is made anew: %s\n", path.c_str(), reason.c_str());
    }
    const std::string kept = randomHex();
    // The id is returned as kept only once the write succeeds; otherwise the same id still serves
    // this run.
    if (!folder.empty() && writePrivateFile(path, kept + "\n", &reason))
        return fromHex(kept);
    std::fprintf(stderr,
                 "clookout: the install id cannot be kept (%s); the client id and the dashboard's device are new "
                 "in this run\n",
                 folder.empty() ? reason.c_str() : (path + ": " + reason).c_str());
    return fromHex(kept);
}
